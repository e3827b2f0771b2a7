package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.lang.module.ModuleDescriptor;
import java.lang.module.ModuleFinder;
import java.lang.module.ModuleReference;
import java.util.Enumeration;
import java.util.Properties;
import java.util.jar.JarEntry;
import java.util.jar.JarOutputStream;
import java.util.zip.ZipEntry;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * stickwire.jar (with the Linux native) and stickwire-classes.jar (without
 * any) as applications get them, each in a class loader of its own, so that
 * their classes and natives are the ones used. A library file can be loaded by
 * one class loader only: each case that loads the jar's copy from the cache
 * has a cache folder of its own.
 */
class StickwireJarTest {
    private static final String PACKAGE = "com.corvanite.input.gamepad.";
    private static final Path JAR = Paths.get(System.getProperty("stickwire.jar"));
    private static final Path CLASSES_JAR = Paths.get(System.getProperty("stickwire.classes.jar"));

    @TempDir Path cache;
    private final Properties saved = new Properties();

    @BeforeEach
    void ownCache() {
        saved.putAll(System.getProperties());
        System.setProperty("stickwire.cache", cache.toString());
    }

    @AfterEach
    void restoreProperties() {
        System.setProperties(saved);
    }

    /** A class loader over {@code jar} that can also define a class of this test jar inside itself. */
    private static final class IsolatedLoader extends URLClassLoader {
        IsolatedLoader(Path jar) throws IOException {
            super(new URL[] {jar.toUri().toURL()}, ClassLoader.getPlatformClassLoader());
        }

        Class<?> defineOwnCopy(Class<?> type) throws IOException {
            String file = type.getName().substring(type.getName().lastIndexOf('.') + 1) + ".class";
            try (InputStream in = type.getResourceAsStream(file)) {
                byte[] bytes = in.readAllBytes();
                return defineClass(type.getName(), bytes, 0, bytes.length);
            }
        }

        Object call(String type, String method) throws Exception {
            try {
                return Class.forName(PACKAGE + type, true, this).getMethod(method).invoke(null);
            } catch (InvocationTargetException e) {
                if (e.getCause() instanceof Exception) {
                    throw (Exception) e.getCause();
                }
                throw (Error) e.getCause();
            }
        }
    }

    private static String maps() throws IOException {
        return new String(Files.readAllBytes(Paths.get("/proc/self/maps")));
    }

    @Test
    void firstUseOfNativeGamepadLoadsTheJarsCopyFromTheCacheAndLoadStaysHarmless() throws Exception {
        try (IsolatedLoader loader = new IsolatedLoader(JAR)) {
            // No StickwireLoader.load(): registering a listener is the first use.
            Object gamepads = loader.call("Gamepads", "register");
            Path loaded = (Path) loader.call("StickwireLoader", "loadedFrom");

            assertTrue(loaded.startsWith(cache), loaded + " is in the cache");
            assertEquals("libstickwire.so", loaded.getFileName().toString());
            assertTrue(maps().contains(loaded.toString()), "the cached copy is mapped");
            loader.call("NativeGamepad", "init");
            loader.call("NativeGamepad", "detectDevices");
            loader.call("NativeGamepad", "processEvents");
            loader.call("NativeGamepad", "shutdown");
            assertEquals(0, loader.call("NativeGamepad", "numDevices"));
            assertEquals(0, ((java.util.List<?>) gamepads.getClass().getMethod("devices").invoke(gamepads)).size());

            loader.call("StickwireLoader", "load");
            assertEquals(loaded, loader.call("StickwireLoader", "loadedFrom"));
            assertEquals(true, loader.call("StickwireLoader", "isSupported"));
            assertNull(loader.call("StickwireLoader", "loadError"));
        }
    }

    @Test
    void explicitLoadComesFirstAndACopyLoadedByAnotherClassLoaderSendsTheNextToATempCopy() throws Exception {
        try (IsolatedLoader first = new IsolatedLoader(JAR); IsolatedLoader second = new IsolatedLoader(JAR)) {
            first.call("StickwireLoader", "load");
            first.call("StickwireLoader", "load");
            Path cached = (Path) first.call("StickwireLoader", "loadedFrom");
            assertTrue(cached.startsWith(cache), cached.toString());
            first.call("NativeGamepad", "init");
            first.call("NativeGamepad", "shutdown");

            // The JVM lets one class loader only load a file: the cached copy is taken.
            second.call("StickwireLoader", "load");
            Path temp = (Path) second.call("StickwireLoader", "loadedFrom");
            assertTrue(temp.startsWith(Paths.get(System.getProperty("java.io.tmpdir"))), temp.toString());
            assertTrue(maps().contains(temp + " (deleted)"), "the temporary copy is removed once loaded");
            assertFalse(Files.exists(temp.getParent()));
            assertEquals(0, second.call("NativeGamepad", "numDevices"));
        }
    }

    @Test
    void explicitLoadAndFirstUseOnTwoThreadsAtOnceBothSucceed() throws Exception {
        // The loading runs inside NativeGamepad's initialisation, the one lock
        // both paths take; a lock of the loader's own taken before it could
        // deadlock against JNI_OnLoad's lookup of the class.
        try (IsolatedLoader loader = new IsolatedLoader(JAR)) {
            java.util.concurrent.CyclicBarrier start = new java.util.concurrent.CyclicBarrier(2);
            Throwable[] failures = new Throwable[2];
            Thread[] threads = new Thread[2];
            String[][] calls = {{"StickwireLoader", "load"}, {"Gamepads", "register"}};
            for (int i = 0; i < 2; i++) {
                int which = i;
                threads[i] = new Thread(() -> {
                    try {
                        start.await();
                        loader.call(calls[which][0], calls[which][1]);
                    } catch (Throwable t) {
                        failures[which] = t;
                    }
                });
                threads[i].start();
            }
            for (Thread thread : threads) {
                thread.join();
            }
            assertNull(failures[0]);
            assertNull(failures[1]);
            assertTrue(((Path) loader.call("StickwireLoader", "loadedFrom")).startsWith(cache));
        }
    }

    @Test
    void libraryTheApplicationLoadedItselfIsKept(@TempDir Path folder) throws Exception {
        Path own = Files.copy(Paths.get(System.getProperty("stickwire.library")), folder.resolve("own.so"),
                StandardCopyOption.REPLACE_EXISTING);
        try (IsolatedLoader loader = new IsolatedLoader(JAR)) {
            Method load = loader.defineOwnCopy(OwnLibrary.class).getMethod("load", String.class);
            load.invoke(null, own.toString());

            assertEquals(0, loader.call("NativeGamepad", "numDevices"));
            assertNull(loader.call("StickwireLoader", "loadedFrom"));
            try (Stream<Path> files = Files.walk(cache)) {
                assertEquals(1, files.count(), "nothing was copied into the cache");
            }
        }
    }

    @Test
    void firstUseFromAnotherLibrarysOnLoadStillLoadsTheJarsCopy() throws Exception {
        try (IsolatedLoader loader = new IsolatedLoader(JAR)) {
            Method load = loader.defineOwnCopy(OwnLibrary.class).getMethod("load", String.class);
            load.invoke(null, System.getProperty("stickwire.otherOnLoad"));

            Path loaded = (Path) loader.call("StickwireLoader", "loadedFrom");
            assertTrue(loaded != null && loaded.startsWith(cache), "the jar's copy: " + loaded);
            assertEquals(0, loader.call("NativeGamepad", "numDevices"));
        }
    }

    @Test
    void whenCacheAndTempAreUnusableTheFirstUseSaysWhereItTriedAndLoadRepeatsIt(@TempDir Path folder)
            throws Exception {
        Path file = Files.write(folder.resolve("a-file"), new byte[0]);
        System.setProperty("stickwire.cache", file.resolve("cache").toString());
        System.setProperty("java.io.tmpdir", file.resolve("tmp").toString());
        try (IsolatedLoader loader = new IsolatedLoader(JAR)) {
            UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class,
                    () -> loader.call("Gamepads", "register"));
            String message = error.getMessage();
            for (String part : new String[] {"cache folder " + file.resolve("cache"), "(-Dstickwire.cache)",
                    "temporary folder " + file.resolve("tmp"), "-Dstickwire.native=FILE"}) {
                assertTrue(message.contains(part), "names " + part + ": " + message);
            }
            assertEquals(message, assertThrows(UnsatisfiedLinkError.class,
                    () -> loader.call("StickwireLoader", "load")).getMessage());
        }
    }

    @Test
    void onAnUnsupportedPlatformEveryLaterUseAnswersWithTheFirstErrorAndTheClassStaysUsable() throws Exception {
        System.setProperty("os.arch", "riscv64");
        try (IsolatedLoader loader = new IsolatedLoader(JAR)) {
            UnsatisfiedLinkError first = assertThrows(UnsatisfiedLinkError.class,
                    () -> loader.call("Gamepads", "register"));
            assertTrue(first.getMessage().contains("os.arch=riscv64"), first.getMessage());

            for (int i = 0; i < 2; i++) {
                assertEquals(first.getMessage(), assertThrows(UnsatisfiedLinkError.class,
                        () -> loader.call("StickwireLoader", "load")).getMessage());
                assertEquals(first.getMessage(), assertThrows(UnsatisfiedLinkError.class,
                        () -> loader.call("Gamepads", "register")).getMessage());
                // The class is initialised: a native is merely unbound, and plain listeners come and go.
                assertThrows(UnsatisfiedLinkError.class, () -> loader.call("NativeGamepad", "init"));
                Class<?> nativeGamepad = Class.forName(PACKAGE + "NativeGamepad", true, loader);
                Class<?> listenerType = Class.forName(PACKAGE + "GamepadListener", true, loader);
                Object listener = java.lang.reflect.Proxy.newProxyInstance(loader, new Class<?>[] {listenerType},
                        (proxy, method, args) -> null);
                nativeGamepad.getMethod("addListener", listenerType).invoke(null, listener);
                nativeGamepad.getMethod("removeListener", listenerType).invoke(null, listener);
            }
            // A probe that does not throw, with the first error kept for a look.
            assertEquals(false, loader.call("StickwireLoader", "isSupported"));
            assertEquals(first.getMessage(), ((UnsatisfiedLinkError) loader.call("StickwireLoader", "loadError"))
                    .getMessage());

            // A game's standard registry has no pads there, and its frames do nothing.
            Class<?> database = Class.forName(PACKAGE + "MappingDatabase", true, loader);
            Object pads = Class.forName(PACKAGE + "StandardGamepads", true, loader)
                    .getMethod("register", database).invoke(null, (Object) null);
            pads.getClass().getMethod("update").invoke(pads);
            assertEquals(false, pads.getClass().getMethod("anyAttached").invoke(pads));
            assertEquals(0, ((java.util.List<?>) pads.getClass().getMethod("devices").invoke(pads)).size());
            assertNull(pads.getClass().getMethod("get", int.class).invoke(pads, 0));
        }
    }

    @Test
    void classesWithoutNativesSayWhatIsMissingAtFirstUse() throws Exception {
        try (IsolatedLoader loader = new IsolatedLoader(CLASSES_JAR)) {
            UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class,
                    () -> loader.call("StickwireLoader", "load"));
            String message = error.getMessage();
            for (String part : new String[] {"no native library for Linux amd64", "natives/linux-x86_64/libstickwire.so",
                    "java.library.path", "-Dstickwire.native=FILE"}) {
                assertTrue(message.contains(part), "names " + part + ": " + message);
            }
        }
    }

    @Test
    void manifestAndChecksumsCarryTheVersion() throws IOException {
        try (JarFile jar = new JarFile(JAR.toFile())) {
            Manifest manifest = jar.getManifest();
            String version = manifest.getMainAttributes().getValue("Implementation-Version");
            assertTrue(version != null && version.matches("\\d+\\.\\d+\\.\\d+.*"), "Implementation-Version " + version);
            assertEquals("stickwire", manifest.getMainAttributes().getValue("Implementation-Title"));
            assertEquals("com.corvanite.input.gamepad", manifest.getMainAttributes().getValue("Automatic-Module-Name"));

            Properties checksums = new Properties();
            try (InputStream in = jar.getInputStream(jar.getEntry("natives/natives.properties"))) {
                checksums.load(in);
            }
            assertEquals(version, checksums.getProperty("version"));
            String linux = "natives/linux-x86_64/libstickwire.so";
            assertEquals(Long.toString(jar.getEntry(linux).getSize()), checksums.getProperty(linux + ".size"));
            assertTrue(checksums.getProperty(linux + ".sha256").matches("[0-9a-f]{64}"));
        }
    }
    private static final String[] NATIVES = {
        "natives/windows-x86_64/stickwire64.dll", "natives/macos/libstickwire.dylib",
        "natives/linux-x86_64/libstickwire.so",
    };

    @Test
    void holdsTheNativesOfAllThreePlatformsTheLicensesAndANamedModule() throws IOException {
        try (JarFile jar = new JarFile(JAR.toFile())) {
            Properties checksums = new Properties();
            try (InputStream in = jar.getInputStream(jar.getEntry("natives/natives.properties"))) {
                checksums.load(in);
            }
            for (String name : NATIVES) {
                JarEntry entry = jar.getJarEntry(name);
                assertTrue(entry != null && entry.getSize() > 0, name + " is in the jar");
                assertEquals(Long.toString(entry.getSize()), checksums.getProperty(name + ".size"), name);
            }
            byte[] license;
            try (InputStream in = jar.getInputStream(jar.getEntry("META-INF/LICENSE"))) {
                license = in.readAllBytes();
            }
            assertEquals(new String(Files.readAllBytes(Paths.get(System.getProperty("stickwire.license")))),
                    new String(license), "META-INF/LICENSE is the repository's LICENSE");
            String notices;
            try (InputStream in = jar.getInputStream(jar.getEntry("META-INF/THIRD-PARTY-NOTICES"))) {
                notices = new String(in.readAllBytes(), "UTF-8");
            }
            // The Linux mapping table is SDL2's data: its zlib notice travels with it.
            assertTrue(jar.getEntry("com/corvanite/input/gamepad/linux-mappings.txt").getSize() > 0);
            assertTrue(notices.contains("Simple DirectMedia Layer 2")
                    && notices.contains("3. This notice may not be removed or altered from any source distribution."),
                    "SDL2's notice in META-INF/THIRD-PARTY-NOTICES");
        }
        ModuleReference reference = ModuleFinder.of(JAR).findAll().iterator().next();
        ModuleDescriptor module = reference.descriptor();
        assertEquals("com.corvanite.input.gamepad", module.name());
        assertFalse(module.isAutomatic(), "a named module, not an automatic one");
        assertEquals(1, module.exports().size());
        assertEquals("com.corvanite.input.gamepad", module.exports().iterator().next().source());
    }

    /** A copy of the jar without the entry {@code left}. */
    private static Path jarWithout(String left, Path folder) throws IOException {
        Path copy = folder.resolve("without-" + left.replace('/', '_') + ".jar");
        try (JarFile jar = new JarFile(JAR.toFile());
                JarOutputStream out = new JarOutputStream(Files.newOutputStream(copy))) {
            for (Enumeration<JarEntry> entries = jar.entries(); entries.hasMoreElements();) {
                JarEntry entry = entries.nextElement();
                if (entry.getName().equals(left)) {
                    continue;
                }
                out.putNextEntry(new ZipEntry(entry.getName()));
                try (InputStream in = jar.getInputStream(entry)) {
                    in.transferTo(out);
                }
                out.closeEntry();
            }
        }
        return copy;
    }

    @Test
    void theJarCheckFailsAJarThatLacksAnyOneNative(@TempDir Path folder) throws Exception {
        String[] check = {System.getProperty("stickwire.check.jar"), System.getProperty("stickwire.jar.tool"), null};
        for (String name : NATIVES) {
            check[2] = jarWithout(name, folder).toString();
            Process process = new ProcessBuilder(check).redirectErrorStream(true).start();
            String output = new String(process.getInputStream().readAllBytes());
            assertEquals(1, process.waitFor(), "the check failed the jar without " + name + ": " + output);
            assertTrue(output.contains("missing from stickwire.jar: " + name), output);
        }
        check[2] = JAR.toString();
        Process process = new ProcessBuilder(check).redirectErrorStream(true).start();
        String output = new String(process.getInputStream().readAllBytes());
        assertEquals(0, process.waitFor(), "the check passes the jar as built: " + output);
    }
}
