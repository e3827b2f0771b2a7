package com.corvanite.input.gamepad;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Locale;

/**
 * Loads the native library that fits the running platform, before the first
 * call of {@link NativeGamepad#init()}:
 *
 * <table>
 * <caption>Native library per platform</caption>
 * <tr><th>os.name / os.arch</th><th>library</th><th>resource in stickwire.jar</th></tr>
 * <tr><td>Windows, amd64</td><td>stickwire64.dll</td><td>natives/windows-x86_64/stickwire64.dll</td></tr>
 * <tr><td>Mac OS X, x86_64 or aarch64</td><td>libstickwire.dylib (universal)</td><td>natives/macos/libstickwire.dylib</td></tr>
 * <tr><td>Linux, amd64</td><td>libstickwire.so</td><td>natives/linux-x86_64/libstickwire.so</td></tr>
 * </table>
 *
 * <p>A library of that name in a folder of {@code java.library.path} wins, so
 * that an application can ship its own copy (or a system with a read-only or
 * no-exec temporary folder can still load it). Otherwise the library is copied
 * from the jar into a fresh temporary folder that only the current user can
 * read (under {@code java.io.tmpdir}) and loaded from there. The copy is
 * deleted once loaded, or at exit; Windows keeps a loaded DLL locked, so there
 * the folder can be left behind.
 *
 * <p>Thread: any; loading happens once per class loader.
 */
public final class StickwireLoader {
    private static boolean loaded;

    private StickwireLoader() {}

    /**
     * Loads the native library once; later calls do nothing.
     *
     * @throws UnsatisfiedLinkError if the platform is not supported, the jar
     *         holds no library for it, or the library cannot be loaded
     */
    public static synchronized void load() {
        if (loaded) {
            return;
        }
        load(System.getProperty("os.name", ""), System.getProperty("os.arch", ""),
                System.getProperty("java.library.path", ""), JAR_RESOURCES, SYSTEM);
        loaded = true;
    }

    /** One supported platform and where its library is found. */
    enum Platform {
        WINDOWS_X86_64("Windows amd64", "stickwire64", "stickwire64.dll", "natives/windows-x86_64/stickwire64.dll"),
        MACOS("macOS", "stickwire", "libstickwire.dylib", "natives/macos/libstickwire.dylib"),
        LINUX_X86_64("Linux amd64", "stickwire", "libstickwire.so", "natives/linux-x86_64/libstickwire.so");

        final String label;
        /** The name System.loadLibrary takes. */
        final String libraryName;
        /** The file name in a folder of java.library.path and of the extracted copy. */
        final String fileName;
        final String resource;

        Platform(String label, String libraryName, String fileName, String resource) {
            this.label = label;
            this.libraryName = libraryName;
            this.fileName = fileName;
            this.resource = resource;
        }
    }

    /** Reads a resource of the jar; null when there is none of that name. */
    interface ResourceSource {
        InputStream open(String path) throws IOException;
    }

    /** The two ways of loading a library, replaceable so that tests can watch the choice. */
    interface Linker {
        void loadLibrary(String libraryName);

        void load(String absolutePath);
    }

    private static final ResourceSource JAR_RESOURCES = path -> StickwireLoader.class.getResourceAsStream("/" + path);

    // The calls sit in this class so that the library binds to the class
    // loader of NativeGamepad.
    static final Linker SYSTEM = new Linker() {
        @Override
        public void loadLibrary(String libraryName) {
            System.loadLibrary(libraryName);
        }

        @Override
        public void load(String absolutePath) {
            System.load(absolutePath);
        }
    };

    /** The platform for these os.name and os.arch values, or null when none fits. */
    static Platform platform(String osName, String osArch) {
        String os = osName.toLowerCase(Locale.ROOT);
        String arch = osArch.toLowerCase(Locale.ROOT);
        boolean x86_64 = arch.equals("amd64") || arch.equals("x86_64");
        if (os.startsWith("windows")) {
            return x86_64 ? Platform.WINDOWS_X86_64 : null;
        }
        if (os.startsWith("mac") || os.startsWith("darwin")) {
            return x86_64 || arch.equals("aarch64") || arch.equals("arm64") ? Platform.MACOS : null;
        }
        if (os.startsWith("linux")) {
            return x86_64 ? Platform.LINUX_X86_64 : null;
        }
        return null;
    }

    /**
     * Loads the library for the given platform: from {@code libraryPath} (in the
     * form of java.library.path) when a folder of it has the library, else from
     * {@code resources}.
     *
     * @return the extracted copy that was loaded, or null when the library path had it
     */
    static Path load(String osName, String osArch, String libraryPath, ResourceSource resources, Linker linker) {
        Platform platform = platform(osName, osArch);
        if (platform == null) {
            throw new UnsatisfiedLinkError("stickwire has no native library for os.name=" + osName
                    + ", os.arch=" + osArch + "; it supports Windows amd64, macOS x86_64 and aarch64, and Linux amd64");
        }
        if (onLibraryPath(libraryPath, platform.fileName)) {
            linker.loadLibrary(platform.libraryName);
            return null;
        }
        Path copy;
        try (InputStream in = resources.open(platform.resource)) {
            if (in == null) {
                throw new UnsatisfiedLinkError("stickwire.jar holds no native library for " + platform.label
                        + " (os.name=" + osName + ", os.arch=" + osArch + ": " + platform.resource
                        + "), and " + platform.fileName + " is not on java.library.path");
            }
            copy = extract(in, platform.fileName);
        } catch (IOException e) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError("cannot copy " + platform.resource
                    + " to a temporary file: " + e);
            error.initCause(e);
            throw error;
        }
        try {
            linker.load(copy.toAbsolutePath().toString());
        } finally {
            discard(copy);
        }
        return copy;
    }

    private static boolean onLibraryPath(String libraryPath, String fileName) {
        for (String folder : libraryPath.split(File.pathSeparator)) {
            if (!folder.isEmpty() && new File(folder, fileName).isFile()) {
                return true;
            }
        }
        return false;
    }

    /** Copies the library into a new folder that only the current user can enter. */
    private static Path extract(InputStream in, String fileName) throws IOException {
        boolean posix = FileSystems.getDefault().supportedFileAttributeViews().contains("posix");
        Path folder = posix
                ? Files.createTempDirectory("stickwire", ownerOnly("rwx------"))
                : Files.createTempDirectory("stickwire");
        // Registered folder first: deleteOnExit removes in reverse order.
        folder.toFile().deleteOnExit();
        Path copy = folder.resolve(fileName);
        copy.toFile().deleteOnExit();
        if (posix) {
            Files.createFile(copy, ownerOnly("rw-------"));
        } else {
            Files.createFile(copy);
        }
        try (OutputStream out = Files.newOutputStream(copy, StandardOpenOption.WRITE)) {
            byte[] buffer = new byte[64 * 1024];
            for (int n; (n = in.read(buffer)) != -1; ) {
                out.write(buffer, 0, n);
            }
        }
        return copy;
    }

    private static FileAttribute<?> ownerOnly(String permissions) {
        return PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(permissions));
    }

    /** A loaded library stays mapped without its file, except on Windows, where deleteOnExit is the last try. */
    private static void discard(Path copy) {
        try {
            Files.deleteIfExists(copy);
            Files.deleteIfExists(copy.getParent());
        } catch (IOException e) {
            // Still in use (Windows): left to deleteOnExit.
        }
    }
}
