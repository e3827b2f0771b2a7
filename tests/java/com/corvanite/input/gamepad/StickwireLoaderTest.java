package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.TestLibrary;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Which native the loader picks, where it puts and loads it from, and what it says when nothing works. */
class StickwireLoaderTest {
    private static final byte[] LIBRARY = "not really a library".getBytes();
    private static final String LINUX = "natives/linux-x86_64/libstickwire.so";

    @TempDir Path cache;
    @TempDir Path temp;

    /** Resources of a pretend jar, and the order they were asked for. */
    private final Map<String, byte[]> jar = new HashMap<>();
    private final List<String> requested = new ArrayList<>();
    private final List<Path> loaded = new ArrayList<>();
    /** Folders whose files the fake linker refuses, as a noexec mount does. */
    private final List<Path> noexec = new ArrayList<>();
    private final Map<Path, byte[]> bytesAtLoad = new HashMap<>();
    /** The permissions of the folder each file was loaded from, at the time. */
    private final Map<Path, String> foldersAtLoad = new HashMap<>();

    private StickwireLoader.Environment env(String osName, String osArch) {
        StickwireLoader.Environment env = new StickwireLoader.Environment();
        env.osName = osName;
        env.osArch = osArch;
        env.dataModel = "64";
        env.cacheFolder = cache;
        env.tempFolder = temp;
        // On Windows the cache must lie in the user's profile.
        env.profile = cache;
        env.resources = path -> {
            requested.add(path);
            byte[] bytes = jar.get(path);
            return bytes == null ? null : new ByteArrayInputStream(bytes);
        };
        env.linker = absolutePath -> {
            Path file = Paths.get(absolutePath);
            assertTrue(file.isAbsolute(), absolutePath);
            for (Path folder : noexec) {
                if (file.startsWith(folder)) {
                    throw new UnsatisfiedLinkError(absolutePath + ": failed to map segment from shared object");
                }
            }
            try {
                foldersAtLoad.put(file, PosixFilePermissions.toString(Files.getPosixFilePermissions(file.getParent())));
                bytesAtLoad.put(file, Files.readAllBytes(file));
            } catch (IOException e) {
                throw new AssertionError(e);
            }
            loaded.add(file);
        };
        return env;
    }

    private StickwireLoader.Environment linux() {
        return env("Linux", "amd64");
    }

    @BeforeEach
    void jarWithTheLinuxNative() {
        jar.put(LINUX, LIBRARY);
    }

    private static List<Path> filesUnder(Path folder) throws IOException {
        try (Stream<Path> walk = Files.walk(folder)) {
            return walk.filter(Files::isRegularFile).collect(Collectors.toList());
        }
    }

    @ParameterizedTest(name = "{0} {1} -> {2}")
    @CsvSource({
        "Windows 10,          amd64,   natives/windows-x86_64/stickwire64.dll,   stickwire64.dll",
        "Windows Server 2022, x86_64,  natives/windows-x86_64/stickwire64.dll,   stickwire64.dll",
        "Mac OS X,            x86_64,  natives/macos/libstickwire.dylib,         libstickwire.dylib",
        "Mac OS X,            aarch64, natives/macos/libstickwire.dylib,         libstickwire.dylib",
        "Linux,               amd64,   natives/linux-x86_64/libstickwire.so,     libstickwire.so",
    })
    void eachPlatformCopiesItsOwnResourceIntoTheCache(String osName, String osArch, String resource, String fileName)
            throws IOException {
        jar.clear();
        jar.put(resource, LIBRARY);

        Path copy = StickwireLoader.load(env(osName, osArch));

        assertEquals(Arrays.asList(copy), loaded);
        assertEquals(fileName, copy.getFileName().toString());
        assertEquals(cache, copy.getParent().getParent());
        assertArrayEquals(LIBRARY, bytesAtLoad.get(copy));
        assertEquals(Arrays.asList(copy), filesUnder(cache), "nothing else is left in the cache");
        // The macOS library may sit under either name: the universal one is asked for first.
        assertTrue(requested.contains(resource), requested.toString());
        assertEquals(resource, requested.stream().filter(r -> r.endsWith(fileName)).reduce((a, b) -> b).get());
    }

    @ParameterizedTest(name = "{0} {1} {2}-bit")
    @CsvSource({
        "Windows 10, x86,     32",
        "Windows 10, amd64,   32",
        "Windows 11, aarch64, 64",
        "Linux,      aarch64, 64",
        "Linux,      arm,     32",
        "Linux,      i386,    32",
        "FreeBSD,    amd64,   64",
    })
    void unsupportedPlatformGetsOneMessageNamingItAndWhatIsSupported(String osName, String osArch, String model) {
        StickwireLoader.Environment env = env(osName, osArch);
        env.dataModel = model;

        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(env));

        String message = error.getMessage();
        assertTrue(message.contains("os.name=" + osName + ", os.arch=" + osArch), message);
        assertTrue(message.contains(model + "-bit JVM"), message);
        assertTrue(message.contains(StickwireLoader.SUPPORTED), message);
        assertEquals(Arrays.asList(), requested);
        assertEquals(Arrays.asList(), loaded);
    }

    @ParameterizedTest(name = "{0}, home \"{1}\", {2} -> {3}")
    @CsvSource(delimiter = '|', value = {
        // os.name | user.home  | environment                 | cache folder                         | made from
        "Linux      | /home/u    | XDG_CACHE_HOME=/var/cache/u | /var/cache/u/stickwire               | XDG_CACHE_HOME",
        "Linux      | ''         | XDG_CACHE_HOME=/var/cache/u | /var/cache/u/stickwire               | XDG_CACHE_HOME",
        "Linux      | /home/u    | XDG_CACHE_HOME=cache        | /home/u/.cache/stickwire             | user.home",
        "Linux      | /home/u    | ''                          | /home/u/.cache/stickwire             | user.home",
        "Linux      | ''         | XDG_CACHE_HOME=cache        | none                                 | ''",
        "FreeBSD    | /home/u    | ''                          | /home/u/.cache/stickwire             | user.home",
        "Mac OS X   | /Users/u   | XDG_CACHE_HOME=/var/cache/u | /Users/u/Library/Caches/stickwire    | user.home",
        "Mac OS X   | ''         | ''                          | none                                 | ''",
        "Windows 10 | C:\\Users\\u | LOCALAPPDATA=D:\\Local      | D:\\Local/stickwire                   | LOCALAPPDATA",
        "Windows 10 | C:\\Users\\u | LOCALAPPDATA=               | C:\\Users\\u/AppData/Local/stickwire   | user.home",
        "Windows 10 | C:\\Users\\u | XDG_CACHE_HOME=/var/cache/u | C:\\Users\\u/AppData/Local/stickwire   | user.home",
        "Windows 10 | ''         | ''                          | none                                 | ''",
    })
    void withoutThePropertyTheCacheFolderFollowsThePlatformsHabit(String osName, String home, String variable,
            String folder, String origin) {
        Map<String, String> environment = new HashMap<>();
        if (!variable.isEmpty()) {
            environment.put(variable.substring(0, variable.indexOf('=')), variable.substring(variable.indexOf('=') + 1));
        }
        StickwireLoader.Environment env = env(osName, "amd64");

        env.useDefaultCacheFolder(home, environment::get);

        if (!folder.equals("none")) {
            assertEquals(Paths.get(folder), env.cacheFolder);
            assertEquals(origin, env.cacheOrigin);
            return;
        }
        assertNull(env.cacheFolder);
        // Nothing to copy into then but the temporary folder; when that fails too, the error says why.
        jar.put("natives/windows-x86_64/stickwire64.dll", LIBRARY);
        jar.put("natives/macos/libstickwire.dylib", LIBRARY);
        noexec.add(temp);
        String message = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(env)).getMessage();
        assertTrue(message.contains("cache folder: none, since user.home is not set (-Dstickwire.cache names one)"),
                message);
    }

    @Test
    void jarsCopyWinsOverALibraryOnTheLibraryPath(@TempDir Path folder) throws IOException {
        Files.write(folder.resolve("libstickwire.so"), "stale".getBytes());
        StickwireLoader.Environment env = linux();
        env.libraryPath = folder.toString();

        Path copy = StickwireLoader.load(env);

        assertTrue(copy.startsWith(cache), copy.toString());
        assertArrayEquals(LIBRARY, bytesAtLoad.get(copy));
    }

    @Test
    void libraryPathServesOnlyWhenTheJarHasNoNative(@TempDir Path empty, @TempDir Path folder) throws IOException {
        jar.clear();
        Files.createDirectory(empty.resolve("libstickwire.so")); // a folder, not a library
        Files.write(folder.resolve("libstickwire.so"), LIBRARY);
        Files.write(folder.resolve("stickwire64.dll"), LIBRARY);
        StickwireLoader.Environment env = linux();
        env.libraryPath = empty + File.pathSeparator + File.pathSeparator + folder;

        assertEquals(folder.resolve("libstickwire.so"), StickwireLoader.load(env));
        assertEquals(Arrays.asList(), filesUnder(cache));
    }

    @Test
    void withoutJarNativeOrLibraryPathTheErrorSaysWhatToDo() {
        jar.clear();
        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class,
                () -> StickwireLoader.load(env("Mac OS X", "aarch64")));

        String message = error.getMessage();
        for (String part : new String[] {"os.name=Mac OS X, os.arch=aarch64",
                "natives/macos/libstickwire.dylib", "java.library.path", "-Dstickwire.native=FILE"}) {
            assertTrue(message.contains(part), "names " + part + ": " + message);
        }
        assertEquals(Arrays.asList(), loaded);
    }

    @Test
    void propertyNamesAFileOrAFolderThatWinsOverTheJar(@TempDir Path folder) throws IOException {
        Path own = Files.write(folder.resolve("libstickwire.so"), "own".getBytes());
        StickwireLoader.Environment env = linux();

        env.nativeFile = own.toString();
        assertEquals(own, StickwireLoader.load(env));
        env.nativeFile = folder.toString();
        assertEquals(own, StickwireLoader.load(env));
        assertEquals(Arrays.asList(own, own), loaded);
        assertEquals(Arrays.asList(), filesUnder(cache));

        env.nativeFile = folder.resolve("missing.so").toString();
        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(env));
        assertTrue(error.getMessage().contains("-Dstickwire.native=" + env.nativeFile), error.getMessage());
        Files.delete(own);
        env.nativeFile = folder.toString();
        error = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(env));
        assertTrue(error.getMessage().contains("there is no " + own), error.getMessage());
    }

    @Test
    void aFileThatDoesNotLoadIsNamedWithThePlaceItCameFrom(@TempDir Path folder) throws IOException {
        // Real loads of junk: the JVM's own message names neither property nor folder.
        byte[] text = new byte[256];
        Arrays.fill(text, (byte) 'j');
        Path junk = Files.write(folder.resolve("junk.so"), text);
        Files.write(folder.resolve("libstickwire.so"), text);
        StickwireLoader.Environment named = linux();
        named.linker = StickwireLoader.SYSTEM;
        named.nativeFile = junk.toString();
        StickwireLoader.Environment onPath = linux();
        onPath.linker = StickwireLoader.SYSTEM;
        onPath.libraryPath = folder.toString();
        jar.clear();

        String message = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(named)).getMessage();
        assertTrue(message.contains(junk + " (named by -Dstickwire.native=" + junk + ")"), message);
        assertTrue(message.contains("invalid ELF header"), message);
        message = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(onPath)).getMessage();
        assertTrue(message.contains(folder.resolve("libstickwire.so") + " (found in a folder of java.library.path)"),
                message);
    }

    @Test
    void cachedCopyIsPrivateReusedAndReplacedWhenItDiffers() throws IOException {
        Path copy = StickwireLoader.load(linux());
        assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(copy)));
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(copy.getParent())));

        FileTime old = FileTime.fromMillis(1_000_000_000_000L);
        Files.setLastModifiedTime(copy, old);
        assertEquals(copy, StickwireLoader.load(linux()));
        assertEquals(old, Files.getLastModifiedTime(copy), "a matching copy is loaded as it is");

        // Same size, other bytes: a damaged copy (or a planted one) is replaced.
        byte[] damaged = LIBRARY.clone();
        damaged[0] ^= 1;
        Files.write(copy, damaged);
        assertEquals(copy, StickwireLoader.load(linux()));
        assertArrayEquals(LIBRARY, bytesAtLoad.get(copy));
        assertEquals(Arrays.asList(copy), filesUnder(cache));

        // Another build of the library gets a folder of its own.
        jar.put(LINUX, "another build".getBytes());
        Path other = StickwireLoader.load(linux());
        assertFalse(other.getParent().equals(copy.getParent()));
        assertArrayEquals(LIBRARY, Files.readAllBytes(copy));
    }

    private static void chmod(String mode, Path path) throws IOException, InterruptedException {
        // The JDK cannot set the sticky bit.
        Process chmod = new ProcessBuilder("chmod", mode, path.toString()).inheritIO().start();
        assertEquals(0, chmod.waitFor(), "chmod " + mode + " " + path);
    }

    /** A cache folder in some state, and what the loader must say when it passes it over (null: it is used). */
    private interface CacheSetup {
        Path make(Path base) throws Exception;
    }

    @Test
    void aCacheFolderOthersCanChangeIsPassedOverForAPrivateCopyAndSaidWhyOnlyWhenAsked() throws Exception {
        String version = "unversioned-";
        Object[][] cases = {
            {"ours alone", (CacheSetup) base -> Files.createDirectory(base.resolve("cache")), null},
            {"writable by all", (CacheSetup) base -> {
                Path folder = Files.createDirectory(base.resolve("cache"));
                chmod("777", folder);
                return folder;
            }, "can be written to by others (mode 777)"},
            {"writable by the group", (CacheSetup) base -> {
                Path folder = Files.createDirectory(base.resolve("cache"));
                chmod("770", folder);
                return folder;
            }, "can be written to by others (mode 770)"},
            {"in a folder writable by all", (CacheSetup) base -> {
                Path shared = Files.createDirectory(base.resolve("shared"));
                chmod("777", shared);
                return Files.createDirectory(shared.resolve("cache"));
            }, "which can be written to by others (mode 777)"},
            {"not made yet, in a folder writable by all", (CacheSetup) base -> {
                Path shared = Files.createDirectory(base.resolve("shared"));
                chmod("777", shared);
                return shared.resolve("cache");
            }, "which can be written to by others (mode 777)"},
            {"in a sticky folder writable by all", (CacheSetup) base -> {
                Path shared = Files.createDirectory(base.resolve("shared"));
                chmod("1777", shared);
                return Files.createDirectory(shared.resolve("cache"));
            }, null},
            {"a link to a folder in a folder writable by all", (CacheSetup) base -> {
                Path shared = Files.createDirectory(base.resolve("shared"));
                chmod("777", shared);
                Path real = Files.createDirectory(shared.resolve("real"));
                return Files.createSymbolicLink(base.resolve("cache"), real);
            }, "which can be written to by others (mode 777)"},
            {"with a version folder writable by all", (CacheSetup) base -> {
                Path folder = Files.createDirectory(base.resolve("cache"));
                byte[] digest = java.security.MessageDigest.getInstance("SHA-256").digest(LIBRARY);
                StringBuilder hex = new StringBuilder();
                for (int i = 0; i < 8; i++) {
                    hex.append(String.format("%02x", digest[i]));
                }
                Path versionFolder = Files.createDirectory(folder.resolve(version + hex));
                Files.write(versionFolder.resolve("libstickwire.so"), LIBRARY);
                chmod("777", versionFolder);
                return folder;
            }, "its version folder"},
            {"a file, not a folder", (CacheSetup) base -> {
                Path file = Files.write(base.resolve("cache"), new byte[0]);
                return file;
            }, "FileAlreadyExistsException"},
        };
        for (Object[] row : cases) {
            String name = (String) row[0];
            String why = (String) row[2];
            Path base = Files.createTempDirectory(temp, "case");
            loaded.clear();
            StickwireLoader.Environment env = linux();
            env.cacheFolder = ((CacheSetup) row[1]).make(base);
            ByteArrayOutputStream said = new ByteArrayOutputStream();
            env.report = new PrintStream(said, true);

            Path copy = StickwireLoader.load(env);

            assertEquals(Arrays.asList(copy), loaded, name);
            assertArrayEquals(LIBRARY, bytesAtLoad.get(copy), name);
            String report = said.toString();
            if (why == null) {
                assertTrue(copy.startsWith(env.cacheFolder.toRealPath()), name + ": " + copy);
                assertEquals("", report, name);
                continue;
            }
            assertTrue(copy.startsWith(temp) && !copy.startsWith(base), name + ": " + copy);
            assertEquals("rwx------", foldersAtLoad.get(copy), name);
            assertTrue(report.contains("passed over the cache folder " + env.cacheFolder) && report.contains(why)
                    && report.contains("loaded a private copy at " + copy), name + ": " + report);
            try (Stream<Path> files = Files.walk(base)) {
                assertFalse(files.anyMatch(file -> file.getFileName().toString().endsWith(".part")
                        || file.getFileName().toString().equals("libstickwire.so") && !why.equals("its version folder")),
                        name + ": nothing written into a refused folder");
            }
        }
    }

    @Test
    void aCachedCopyOthersCouldRewriteIsReplacedBeforeItIsLoaded() throws Exception {
        Path copy = StickwireLoader.load(linux());
        chmod("666", copy);

        assertEquals(copy, StickwireLoader.load(linux()));

        assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(copy)));
    }

    @Test
    void versionAndRecordedChecksumsNameTheFolderAndCatchADamagedJar() throws IOException {
        String digest = "9a3b2f4bfd0a9e35f1bd5c6c37ea1b0ba6f3ef1a1c43d2c73e75d28a2d25b6a1";
        jar.put(StickwireLoader.CHECKSUMS_RESOURCE, ("version=1.2.3\n" + LINUX + ".size=" + LIBRARY.length + "\n"
                + LINUX + ".sha256=" + digest + "\n").getBytes());

        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(linux()));
        assertTrue(error.getMessage().contains("damaged"), error.getMessage());
        assertEquals(Arrays.asList(), loaded);
        assertEquals(Arrays.asList(), filesUnder(cache));

        jar.put(StickwireLoader.CHECKSUMS_RESOURCE, ("version=1.2.3\n" + LINUX + ".size=" + LIBRARY.length
                + "\n").getBytes());
        Path copy = StickwireLoader.load(linux());
        assertTrue(copy.getParent().getFileName().toString().startsWith("1.2.3-"), copy.toString());
    }

    @Test
    void cacheThatCannotBeWrittenOrLoadedFromFallsBackToAFreshPrivateTempCopy() throws IOException {
        // A plain file where the cache folder should be: nothing can be made below it.
        Path blocked = Files.write(cache.resolve("not-a-folder"), new byte[0]);
        StickwireLoader.Environment unwritable = linux();
        unwritable.cacheFolder = blocked.resolve("stickwire");
        Path first = StickwireLoader.load(unwritable);

        noexec.add(cache);
        Path second = StickwireLoader.load(linux());

        for (Path copy : Arrays.asList(first, second)) {
            assertEquals(temp, copy.getParent().getParent());
            assertArrayEquals(LIBRARY, bytesAtLoad.get(copy));
        }
        assertFalse(first.getParent().equals(second.getParent()), "a fresh folder each time");
        // Loaded libraries stay mapped: the temporary copies are gone at once.
        assertEquals(Arrays.asList(), filesUnder(temp));
    }

    @Test
    void windowsFallbackIsAFreshPrivateFolderOfEachLaunch(@TempDir Path elsewhere) throws IOException {
        jar.put("natives/windows-x86_64/stickwire64.dll", LIBRARY);
        noexec.add(cache);
        StickwireLoader.Environment first = env("Windows 10", "amd64");
        // A cache outside the user's profile is passed over, as one that does not load.
        StickwireLoader.Environment second = env("Windows 10", "amd64");
        second.cacheFolder = elsewhere.resolve("stickwire");

        Path one = StickwireLoader.load(first);
        Path two = StickwireLoader.load(second);

        assertFalse(one.getParent().equals(two.getParent()), "no folder another user could plant beforehand");
        for (Path copy : Arrays.asList(one, two)) {
            assertEquals(temp, copy.getParent().getParent());
            assertEquals("rwx------", foldersAtLoad.get(copy), copy.toString());
            assertArrayEquals(LIBRARY, bytesAtLoad.get(copy));
        }
        assertFalse(Files.exists(elsewhere.resolve("stickwire").resolve("unversioned")), "nothing put outside");
    }

    @Test
    void whenNeitherPlaceWorksTheErrorNamesBothAndThePropertiesAndNoCopyIsLeft() throws IOException {
        noexec.add(temp);
        StickwireLoader.Environment env = linux();
        env.writer = (file, data) -> {
            // The disk fills up half-way through every copy.
            Files.write(file, Arrays.copyOf(data, data.length / 2));
            throw new IOException("No space left on device");
        };

        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(env));

        String message = error.getMessage();
        for (String part : new String[] {"cache folder " + cache, "temporary folder " + temp, "java.io.tmpdir",
                "No space left on device", "-Dstickwire.cache=FOLDER", "-Dstickwire.native=FILE", "noexec"}) {
            assertTrue(message.contains(part), "names " + part + ": " + message);
        }
        assertEquals(Arrays.asList(), filesUnder(cache), "no partial copy in the cache");
        assertEquals(Arrays.asList(), filesUnder(temp), "no partial copy in the temporary folder");
        assertEquals(Arrays.asList(), loaded);

        // A full temporary folder of its own, and a cache that loads nothing.
        noexec.clear();
        noexec.add(cache);
        env.writer = (file, data) -> {
            if (file.startsWith(temp)) {
                throw new IOException("No space left on device");
            }
            Files.write(file, data);
        };
        message = assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(env)).getMessage();
        assertTrue(message.contains("failed to map segment"), message);
        assertTrue(message.contains("No space left on device"), message);
        assertEquals(Arrays.asList(), filesUnder(temp));
    }

    @Test
    void unreadableResourceIsALinkErrorWithTheCause() {
        IOException broken = new IOException("truncated jar");
        StickwireLoader.Environment env = linux();
        env.resources = path -> {
            throw broken;
        };
        assertEquals(broken, assertThrows(UnsatisfiedLinkError.class, () -> StickwireLoader.load(env)).getCause());
    }

    @Test
    void copyIsReallyLoadedAndMapped() throws IOException {
        // The library under test comes first, so every native keeps binding to it.
        TestLibrary.load();
        Path library = Paths.get(System.getProperty("stickwire.library"));
        StickwireLoader.Environment env = linux();
        env.resources = path -> path.equals(LINUX) ? Files.newInputStream(library) : null;
        env.linker = StickwireLoader.SYSTEM;

        Path copy = StickwireLoader.load(env);

        String maps = new String(Files.readAllBytes(Paths.get("/proc/self/maps")));
        assertTrue(maps.contains(copy.toString()), "the copy is mapped into the process: " + copy);
        assertEquals(0, NativeGamepad.numDevices());
    }
}
