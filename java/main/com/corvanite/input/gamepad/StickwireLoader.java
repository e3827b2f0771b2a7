package com.corvanite.input.gamepad;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Properties;
import java.util.function.Function;

/**
 * Finds and loads the native library that fits the running platform. Nothing
 * needs to call it: {@link NativeGamepad} loads the library through it the
 * first time the class is used. {@link #load()} does the same earlier, for an
 * application that wants a missing or broken library reported at a moment of
 * its choosing.
 *
 * <table>
 * <caption>Native library per platform</caption>
 * <tr><th>os.name / os.arch (64-bit JVM)</th><th>library</th><th>resource in stickwire.jar</th></tr>
 * <tr><td>Windows, amd64</td><td>stickwire64.dll</td><td>natives/windows-x86_64/stickwire64.dll</td></tr>
 * <tr><td>Mac OS X, x86_64 or aarch64</td><td>libstickwire.dylib (universal)</td>
 *     <td>natives/macos/libstickwire.dylib</td></tr>
 * <tr><td>Linux, amd64</td><td>libstickwire.so</td><td>natives/linux-x86_64/libstickwire.so</td></tr>
 * </table>
 *
 * <p>Other platforms, 32-bit JVMs among them, get an {@link UnsatisfiedLinkError}
 * that names their {@code os.name} and {@code os.arch} and what is supported.
 *
 * <h2>Where the library comes from</h2>
 * <ol>
 * <li>The file named by the system property {@value #NATIVE_PROPERTY}, when it
 * is set: the library itself, or a folder that holds it under the name above.</li>
 * <li>Otherwise the jar's own copy, so that a stale or foreign library of the
 * same name elsewhere on the system never replaces the one built with these
 * classes. It is copied into a cache folder for the current user and this
 * version, and reused by later launches: {@code ~/.cache/stickwire} (or
 * {@code $XDG_CACHE_HOME/stickwire}) on Linux, {@code ~/Library/Caches/stickwire}
 * on macOS, {@code %LOCALAPPDATA%\stickwire} on Windows, or the folder named by
 * the system property {@value #CACHE_PROPERTY}. The copy is written to a
 * temporary file and renamed into place, and a copy found there is used only
 * when its size and SHA-256 digest are those of the jar's. When the cache
 * cannot be written or loaded from (a read-only home, a folder mounted
 * {@code noexec}), the library is copied into {@code java.io.tmpdir} instead:
 * into a fresh folder that only the current user can enter, removed again
 * once the library is loaded; on Windows, where a loaded library cannot be
 * removed, into one folder per version that later launches reuse.</li>
 * <li>Only when the jar has no library for this platform (an application
 * that ships its natives beside it): the first folder of
 * {@code java.library.path} that holds it.</li>
 * </ol>
 * A copy that fails half-way is removed at once. When nothing can be loaded
 * the error names every place tried and what went wrong there.
 *
 * <p>An application that loads a library of its own with {@link System#load}
 * before it first uses {@link NativeGamepad} keeps it: the library's
 * {@code JNI_OnLoad} initialises NativeGamepad, which then loads nothing
 * itself, and {@link #loadedFrom()} stays null.
 *
 * <p>Thread: any; the library is loaded once per class loader.
 */
public final class StickwireLoader {
    /** System property naming the library to load, or a folder holding it, in place of the jar's copy. */
    public static final String NATIVE_PROPERTY = "stickwire.native";

    /** System property naming the folder that holds the per-version copies of the jar's library. */
    public static final String CACHE_PROPERTY = "stickwire.cache";

    /** Size and SHA-256 digest of each native, and the version, written when the jar is built. */
    static final String CHECKSUMS_RESOURCE = "natives/natives.properties";

    private static volatile Path loadedFrom;
    private static volatile UnsatisfiedLinkError failure;

    private StickwireLoader() {}

    /**
     * Loads the native library now, unless it is loaded already; later calls do
     * nothing. NativeGamepad does the same by itself on first use, so calling
     * this is optional.
     *
     * @throws UnsatisfiedLinkError if the platform is not supported or no
     *         library can be loaded; the message says what was tried
     */
    public static void load() {
        // NativeGamepad's initialisation does the loading: one lock, the class
        // initialisation, so a load here and a first use elsewhere never wait
        // on each other.
        NativeGamepad.initialise();
        rethrowFailure();
    }

    /**
     * Whether the native library for this platform is loaded, loading it
     * first when nothing was tried yet. Never throws: false on a platform the
     * jar has no native for, and when the native could not be loaded; then
     * {@link #loadError()} says why.
     *
     * @return true when NativeGamepad's natives can be called
     */
    public static boolean isSupported() {
        return loadFailure() == null;
    }

    /**
     * The error that loading the native library ended with, the same each
     * time, loading first when nothing was tried yet. Never throws.
     *
     * @return the error that names what was tried, or null when the library is loaded
     *         (or the application loaded one of its own)
     */
    public static UnsatisfiedLinkError loadError() {
        return loadFailure();
    }

    /**
     * The error that NativeGamepad's loading ended with, or null when the
     * library is in (or the application loaded one of its own); loads first
     * when nothing was tried yet. Never throws.
     */
    static UnsatisfiedLinkError loadFailure() {
        NativeGamepad.initialise();
        return failure;
    }

    /** Throws the error the loading ended with, naming the same places, with it as the cause; else nothing. */
    static void rethrowFailure() {
        UnsatisfiedLinkError first = failure;
        if (first != null) {
            throw linkError(first.getMessage(), first);
        }
    }

    /**
     * The library file that was loaded, or null when none has been loaded by
     * this class (not yet, or the application loaded one of its own).
     *
     * @return the absolute path of the loaded file, or null
     */
    public static Path loadedFrom() {
        return loadedFrom;
    }

    /**
     * Called once, by NativeGamepad's static initialiser. Never throws: a
     * failed initialisation would leave NativeGamepad unusable for good, each
     * later use a NoClassDefFoundError that has lost the reason. The error is
     * kept instead, for {@link #load()} and every later use to answer with.
     */
    static void loadForNativeGamepad() {
        if (insideLibraryLoad()) {
            return;
        }
        try {
            loadedFrom = load(Environment.system());
        } catch (UnsatisfiedLinkError e) {
            failure = e;
        } catch (RuntimeException e) {
            // A property naming no valid path, a security manager saying no.
            failure = linkError("stickwire cannot load its native library: " + e, e);
        }
    }

    /**
     * Whether a library is being loaded on this thread: then its JNI_OnLoad is
     * initialising NativeGamepad, and that library is the one the natives bind to.
     */
    private static boolean insideLibraryLoad() {
        for (StackTraceElement frame : new Throwable().getStackTrace()) {
            String type = frame.getClassName();
            String method = frame.getMethodName();
            if (type.equals("java.lang.Runtime") && (method.equals("load0") || method.equals("loadLibrary0"))
                    || type.equals("java.lang.ClassLoader") && method.startsWith("loadLibrary")) {
                return true;
            }
        }
        return false;
    }

    /** One supported platform and where its library is found. */
    enum Platform {
        WINDOWS_X86_64("Windows amd64", "stickwire64.dll", "natives/windows-x86_64/stickwire64.dll"),
        MACOS("macOS", "libstickwire.dylib", "natives/macos/libstickwire.dylib"),
        LINUX_X86_64("Linux amd64", "libstickwire.so", "natives/linux-x86_64/libstickwire.so");

        final String label;
        /** The file name in a folder of java.library.path and of every copy. */
        final String fileName;
        /** Where the jar holds it. */
        final String resource;

        Platform(String label, String fileName, String resource) {
            this.label = label;
            this.fileName = fileName;
            this.resource = resource;
        }
    }

    static final String SUPPORTED = "Windows on amd64, macOS on x86_64 and aarch64, and Linux on amd64,"
            + " each with a 64-bit JVM";

    /** Reads a resource of the jar; null when there is none of that name. */
    interface ResourceSource {
        InputStream open(String path) throws IOException;
    }

    /** Loads a library file; replaceable so that tests can watch and fail it. */
    interface Linker {
        void load(String absolutePath);
    }

    /** Writes a copy; replaceable so that tests can make the disk fill up half-way. */
    interface Writer {
        void write(Path file, byte[] data) throws IOException;
    }

    // The call sits in this class so that the library binds to the class
    // loader of NativeGamepad.
    static final Linker SYSTEM = new Linker() {
        @Override
        public void load(String absolutePath) {
            System.load(absolutePath);
        }
    };

    /** Everything the choice depends on, so that tests can set each part. */
    static final class Environment {
        String osName = "";
        String osArch = "";
        /** sun.arch.data.model: "32" or "64", empty when the JVM does not say. */
        String dataModel = "";
        String libraryPath = "";
        /** The value of stickwire.native, or null. */
        String nativeFile;
        /** The folder for per-version copies, or null when there is none. */
        Path cacheFolder;
        /** Where to say the cache folder came from, in messages: the property, or what the default was made from. */
        String cacheOrigin = CACHE_PROPERTY;
        Path tempFolder;
        ResourceSource resources = path -> StickwireLoader.class.getResourceAsStream("/" + path);
        Linker linker = SYSTEM;
        Writer writer = (file, data) -> Files.write(file, data);

        static Environment system() {
            Environment environment = new Environment();
            environment.osName = System.getProperty("os.name", "");
            environment.osArch = System.getProperty("os.arch", "");
            environment.dataModel = System.getProperty("sun.arch.data.model", "");
            environment.libraryPath = System.getProperty("java.library.path", "");
            environment.nativeFile = System.getProperty(NATIVE_PROPERTY);
            String cache = System.getProperty(CACHE_PROPERTY);
            if (cache != null && !cache.isEmpty()) {
                environment.cacheFolder = Paths.get(cache);
                environment.cacheOrigin = "-D" + CACHE_PROPERTY;
            } else {
                environment.useDefaultCacheFolder(System.getProperty("user.home", ""), System::getenv);
            }
            environment.tempFolder = Paths.get(System.getProperty("java.io.tmpdir", "."));
            return environment;
        }

        /**
         * Sets the cache folder for this os.name when the property names none,
         * and what it was made from; null when there is nothing to make it from.
         *
         * @param home user.home, empty when not set
         * @param getenv looks up an environment variable: its value, or null
         */
        void useDefaultCacheFolder(String home, Function<String, String> getenv) {
            String os = osName.toLowerCase(Locale.ROOT);
            Path base = null;
            String origin = "user.home";
            if (os.startsWith("windows")) {
                String local = getenv.apply("LOCALAPPDATA");
                if (local != null && !local.isEmpty()) {
                    base = Paths.get(local);
                    origin = "LOCALAPPDATA";
                } else if (!home.isEmpty()) {
                    base = Paths.get(home, "AppData", "Local");
                }
            } else if (os.startsWith("mac") || os.startsWith("darwin")) {
                base = home.isEmpty() ? null : Paths.get(home, "Library", "Caches");
            } else {
                String xdg = getenv.apply("XDG_CACHE_HOME");
                if (xdg != null && Paths.get(xdg).isAbsolute()) {
                    base = Paths.get(xdg);
                    origin = "XDG_CACHE_HOME";
                } else if (!home.isEmpty()) {
                    base = Paths.get(home, ".cache");
                }
            }
            cacheFolder = base == null ? null : base.resolve("stickwire");
            cacheOrigin = origin;
        }
    }

    /** The platform for these os.name, os.arch and data model values, or null when none fits. */
    static Platform platform(String osName, String osArch, String dataModel) {
        if (dataModel.equals("32")) {
            return null;
        }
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
     * Loads the library as the class documentation describes.
     *
     * @return the file that was loaded
     */
    static Path load(Environment env) {
        Platform platform = platform(env.osName, env.osArch, env.dataModel);
        String where = "os.name=" + env.osName + ", os.arch=" + env.osArch;
        if (platform == null) {
            throw new UnsatisfiedLinkError("stickwire has no native library for this platform (" + where
                    + (env.dataModel.isEmpty() ? "" : ", " + env.dataModel + "-bit JVM")
                    + "); it supports " + SUPPORTED);
        }
        if (env.nativeFile != null && !env.nativeFile.isEmpty()) {
            return loadNamed(env, platform);
        }
        String resource = platform.resource;
        byte[] library;
        try {
            library = read(env.resources, resource);
        } catch (IOException e) {
            throw linkError("cannot read the native library for " + platform.label + " from the jar: " + e, e);
        }
        if (library == null) {
            Path onPath = onLibraryPath(env.libraryPath, platform.fileName);
            if (onPath == null) {
                throw new UnsatisfiedLinkError("stickwire.jar holds no native library for " + platform.label
                        + " (" + where + ": " + resource + "), and "
                        + platform.fileName + " is in no folder of java.library.path; name the library with -D"
                        + NATIVE_PROPERTY + "=FILE");
            }
            loadNaming(env.linker, onPath, "found in a folder of java.library.path");
            return onPath;
        }
        Checksums checksums = Checksums.read(env.resources);
        String digest = sha256(library);
        checksums.verify(resource, library.length, digest);
        return loadCopy(env, platform, library, digest, checksums.version);
    }

    private static Path loadNamed(Environment env, Platform platform) {
        Path named = Paths.get(env.nativeFile).toAbsolutePath();
        Path file = Files.isDirectory(named) ? named.resolve(platform.fileName) : named;
        if (!Files.isRegularFile(file)) {
            throw new UnsatisfiedLinkError("-D" + NATIVE_PROPERTY + "=" + env.nativeFile + " names no library"
                    + (file == named ? "" : " (there is no " + file + ")"));
        }
        loadNaming(env.linker, file, "named by -D" + NATIVE_PROPERTY + "=" + env.nativeFile);
        return file;
    }

    /** Loads {@code file}; a failure says where the file came from, as the JVM's own message does not. */
    private static void loadNaming(Linker linker, Path file, String origin) {
        try {
            linker.load(file.toString());
        } catch (UnsatisfiedLinkError e) {
            throw linkError("stickwire cannot load " + file + " (" + origin + "): " + e.getMessage(), e);
        }
    }

    /** Tries the cache folder, then the temporary folder; the error names both when neither works. */
    private static Path loadCopy(Environment env, Platform platform, byte[] library, String digest, String version) {
        // The digest in the name keeps two builds of one version apart.
        String folderName = version + "-" + digest.substring(0, 16);
        List<String> failures = new ArrayList<>();
        Throwable lastCause = null;
        if (env.cacheFolder != null) {
            Path folder = env.cacheFolder.toAbsolutePath().resolve(folderName);
            try {
                Path copy = cachedCopy(folder, platform.fileName, library, digest, env.writer);
                env.linker.load(copy.toString());
                return copy;
            } catch (IOException | UnsatisfiedLinkError | SecurityException e) {
                failures.add("cache folder " + folder + " (" + env.cacheOrigin + "): " + e);
                lastCause = e;
            }
        } else {
            failures.add("cache folder: none, since user.home is not set (-D" + CACHE_PROPERTY + " names one)");
        }
        Path temp = env.tempFolder.toAbsolutePath();
        try {
            if (platform == Platform.WINDOWS_X86_64) {
                // A loaded DLL cannot be deleted: one reused copy, not one per launch.
                Path copy = cachedCopy(temp.resolve("stickwire-" + folderName), platform.fileName, library, digest,
                        env.writer);
                env.linker.load(copy.toString());
                return copy;
            }
            return loadFreshCopy(temp, platform.fileName, library, digest, env.linker, env.writer);
        } catch (IOException | UnsatisfiedLinkError | SecurityException e) {
            failures.add("temporary folder " + temp + " (java.io.tmpdir): " + e);
            lastCause = e;
        }
        throw linkError("stickwire cannot load its native library for " + platform.label + "; tried the "
                + String.join("; then the ", failures) + ". A folder on a file system mounted noexec cannot"
                + " hold libraries (\"failed to map segment\"): name a folder that can with -D" + CACHE_PROPERTY
                + "=FOLDER, or a copy of the library with -D" + NATIVE_PROPERTY + "=FILE", lastCause);
    }

    /** The copy in {@code folder}: reused when it matches, else written anew under a temporary name and renamed. */
    private static Path cachedCopy(Path folder, String fileName, byte[] library, String digest, Writer writer)
            throws IOException {
        Path target = folder.resolve(fileName);
        if (matches(target, library.length, digest)) {
            return target;
        }
        Files.createDirectories(folder, ownerOnly(FOLDER));
        Path part = Files.createTempFile(folder, fileName + ".", ".part", ownerOnly(FILE));
        try {
            writeVerified(part, library, digest, writer);
            try {
                Files.move(part, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            } catch (IOException e) {
                // Another launch may have put the same copy in place meanwhile (and,
                // on Windows, have it loaded, so it cannot be replaced).
                if (!matches(target, library.length, digest)) {
                    throw e;
                }
            }
        } finally {
            Files.deleteIfExists(part);
        }
        return target;
    }

    /** Copies the library into a new folder that only the current user can enter, loads it and removes both. */
    private static Path loadFreshCopy(Path temp, String fileName, byte[] library, String digest, Linker linker,
            Writer writer) throws IOException {
        Path folder = Files.createTempDirectory(temp, "stickwire", ownerOnly(FOLDER));
        Path copy = folder.resolve(fileName);
        try {
            FileAttribute<?>[] file = ownerOnly(FILE);
            if (file.length > 0) {
                // Private before the first byte is written.
                Files.createFile(copy, file);
            }
            writeVerified(copy, library, digest, writer);
            // A loaded library stays mapped without its file.
            linker.load(copy.toString());
            return copy;
        } finally {
            Files.deleteIfExists(copy);
            Files.deleteIfExists(folder);
        }
    }

    private static void writeVerified(Path file, byte[] library, String digest, Writer writer) throws IOException {
        writer.write(file, library);
        if (!matches(file, library.length, digest)) {
            throw new IOException("the copy at " + file + " does not read back as written");
        }
    }

    private static boolean matches(Path file, long size, String digest) throws IOException {
        if (!Files.isRegularFile(file) || Files.size(file) != size) {
            return false;
        }
        return sha256(Files.readAllBytes(file)).equals(digest);
    }

    private static Path onLibraryPath(String libraryPath, String fileName) {
        for (String folder : libraryPath.split(File.pathSeparator)) {
            if (!folder.isEmpty()) {
                Path file = Paths.get(folder, fileName).toAbsolutePath();
                if (Files.isRegularFile(file)) {
                    return file;
                }
            }
        }
        return null;
    }

    /** The whole resource, or null when there is none of that name. */
    private static byte[] read(ResourceSource resources, String path) throws IOException {
        try (InputStream in = resources.open(path)) {
            if (in == null) {
                return null;
            }
            ByteArrayOutputStream out = new ByteArrayOutputStream(1 << 20);
            byte[] buffer = new byte[64 * 1024];
            for (int n; (n = in.read(buffer)) != -1; ) {
                out.write(buffer, 0, n);
            }
            return out.toByteArray();
        }
    }

    /** What the build recorded about the natives; empty for a jar put together by other means. */
    private static final class Checksums {
        final Properties properties;
        final String version;

        private Checksums(Properties properties) {
            this.properties = properties;
            String recorded = properties.getProperty("version");
            if (recorded == null) {
                Package own = StickwireLoader.class.getPackage();
                recorded = own == null ? null : own.getImplementationVersion();
            }
            // The version names a folder.
            this.version = recorded == null ? "unversioned" : recorded.replaceAll("[^A-Za-z0-9._-]", "_");
        }

        static Checksums read(ResourceSource resources) {
            Properties properties = new Properties();
            try (InputStream in = resources.open(CHECKSUMS_RESOURCE)) {
                if (in != null) {
                    properties.load(in);
                }
            } catch (IOException | IllegalArgumentException e) {
                throw linkError("cannot read " + CHECKSUMS_RESOURCE + " from the jar: " + e, e);
            }
            return new Checksums(properties);
        }

        /** A damaged jar must not be copied anywhere: compares with what the build recorded. */
        void verify(String resource, long size, String digest) {
            String recordedSize = properties.getProperty(resource + ".size");
            String recordedDigest = properties.getProperty(resource + ".sha256");
            if (recordedSize != null && !recordedSize.equals(Long.toString(size))
                    || recordedDigest != null && !recordedDigest.equalsIgnoreCase(digest)) {
                throw new UnsatisfiedLinkError("the jar's " + resource + " is damaged: " + size + " bytes, SHA-256 "
                        + digest + ", but it was built with " + recordedSize + " bytes, SHA-256 " + recordedDigest);
            }
        }
    }

    private static String sha256(byte[] data) {
        try {
            StringBuilder hex = new StringBuilder(64);
            for (byte b : MessageDigest.getInstance("SHA-256").digest(data)) {
                hex.append(Character.forDigit((b >> 4) & 15, 16)).append(Character.forDigit(b & 15, 16));
            }
            return hex.toString();
        } catch (NoSuchAlgorithmException e) {
            throw new AssertionError("every JVM has SHA-256", e);
        }
    }

    private static final String FOLDER = "rwx------";
    private static final String FILE = "rw-------";

    /** The attributes that keep a new folder or file to the current user; none without POSIX permissions. */
    private static FileAttribute<?>[] ownerOnly(String permissions) {
        if (!FileSystems.getDefault().supportedFileAttributeViews().contains("posix")) {
            return new FileAttribute<?>[0];
        }
        return new FileAttribute<?>[] {
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(permissions))
        };
    }

    private static UnsatisfiedLinkError linkError(String message, Throwable cause) {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message);
        error.initCause(cause);
        return error;
    }
}
