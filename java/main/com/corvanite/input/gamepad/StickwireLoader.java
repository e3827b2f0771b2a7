package com.corvanite.input.gamepad;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.EnumSet;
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
 * when its size and SHA-256 digest are those of the jar's.
 * <p>Only the current user may be able to change what is loaded: the cache
 * folder is used only when that user owns it and its version folder (both
 * made readable and writable by the owner alone), nobody else can write to
 * either, and every folder above is the user's or the system's and open to
 * nobody else's changes (a sticky folder such as {@code /tmp} is, as others
 * cannot move what is the user's there). On Windows the cache folder must lie
 * in the user's own profile ({@code user.home}) and belong to the user. The
 * copy is checked and loaded from that folder by its real path, so the file
 * loaded is the file checked. A folder refused by this rule is left alone.
 * <p>When the cache is refused or cannot be written or loaded from (a
 * read-only home, a folder mounted {@code noexec}), the library is copied
 * into a fresh folder of this launch in {@code java.io.tmpdir}, with a name
 * nobody can guess beforehand, that only the current user can enter,
 * under folders that follow the rule above; it is removed again once the
 * library is loaded, except on Windows, where a loaded library cannot be
 * removed. With the system property {@value #VERBOSE_PROPERTY} set to
 * {@code true}, a line on the standard error stream says which folder was
 * passed over and why; nothing is printed otherwise.</li>
 * <li>Only when the jar has no library for this platform (an application
 * that ships its natives beside it): the first folder of
 * {@code java.library.path} that holds it.</li>
 * </ol>
 * A copy that fails half-way is removed at once. When nothing can be loaded
 * the error names every place tried and what went wrong there.
 *
 * <p>An application that loads a library of its own with {@link System#load}
 * before it first uses {@link NativeGamepad} keeps it: the library's
 * {@code JNI_OnLoad} tells this class so before it initialises NativeGamepad,
 * which then loads nothing itself, and {@link #loadedFrom()} stays null. A
 * first use from inside some other library's {@code JNI_OnLoad} loads as
 * any other.
 *
 * <p>Thread: any; the library is loaded once per class loader.
 */
public final class StickwireLoader {
    /** System property naming the library to load, or a folder holding it, in place of the jar's copy. */
    public static final String NATIVE_PROPERTY = "stickwire.native";

    /** System property naming the folder that holds the per-version copies of the jar's library. */
    public static final String CACHE_PROPERTY = "stickwire.cache";

    /** System property that, set to {@code true}, has the loader say on standard error which folder it passed over and why. */
    public static final String VERBOSE_PROPERTY = "stickwire.verbose";

    /** Size and SHA-256 digest of each native, and the version, written when the jar is built. */
    static final String CHECKSUMS_RESOURCE = "natives/natives.properties";

    private static volatile Path loadedFrom;
    private static volatile UnsatisfiedLinkError failure;

    /** Set by the bridge's JNI_OnLoad on the thread that loads it, until NativeGamepad's initialiser takes it. */
    private static final ThreadLocal<Boolean> BRIDGE_LOADING = new ThreadLocal<>();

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
        boolean bridgeLoading = BRIDGE_LOADING.get() != null;
        BRIDGE_LOADING.remove();
        if (bridgeLoading) {
            // The bridge is being loaded on this thread and its JNI_OnLoad is
            // initialising NativeGamepad: that library is the one the natives bind to.
            return;
        }
        try {
            loadedFrom = load(Environment.system());
        } catch (UnsatisfiedLinkError e) {
            failure = e;
        } catch (RuntimeException e) {
            // A property naming no valid path, a security manager saying no.
            failure = linkError("stickwire cannot load its native library: " + e, e);
        } finally {
            // Our own load's JNI_OnLoad said the same; nothing is left for later.
            BRIDGE_LOADING.remove();
        }
    }

    /**
     * Called by the bridge's {@code JNI_OnLoad} before it looks NativeGamepad
     * up, which initialises the class on this thread. An application's own
     * copy of the classes may have no loader, or one without this method: the
     * bridge goes on without it then.
     */
    static void bridgeLoading() {
        BRIDGE_LOADING.set(Boolean.TRUE);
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
        /** user.name: whose folders may hold the library. */
        String userName = System.getProperty("user.name", "");
        /** user.home, for the rule on Windows that the cache lies in the user's profile; null when not set. */
        Path profile;
        /** Where to say which folder was passed over and why; null to say nothing. */
        PrintStream report;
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
            String home = System.getProperty("user.home", "");
            environment.profile = home.isEmpty() ? null : Paths.get(home);
            environment.report = Boolean.getBoolean(VERBOSE_PROPERTY) ? System.err : null;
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

    /** Tries the cache folder, then a private temporary folder; the error names both when neither works. */
    private static Path loadCopy(Environment env, Platform platform, byte[] library, String digest, String version) {
        // The digest in the name keeps two builds of one version apart.
        String folderName = version + "-" + digest.substring(0, 16);
        List<String> failures = new ArrayList<>();
        Throwable lastCause = null;
        boolean windows = platform == Platform.WINDOWS_X86_64;
        if (env.cacheFolder != null) {
            Path folder = env.cacheFolder.toAbsolutePath();
            try {
                Path copy = cachedCopy(env, windows, folder, folderName, platform.fileName, library, digest);
                env.linker.load(copy.toString());
                return copy;
            } catch (IOException | UnsatisfiedLinkError | SecurityException e) {
                String why = e instanceof Refused ? e.getMessage() : e.toString();
                failures.add("cache folder " + folder + " (" + env.cacheOrigin + "): " + why);
                lastCause = e;
            }
        } else {
            failures.add("cache folder: none, since user.home is not set (-D" + CACHE_PROPERTY + " names one)");
        }
        Path temp = env.tempFolder.toAbsolutePath();
        try {
            Path copy = loadFreshCopy(env, windows, temp, platform.fileName, library, digest);
            if (env.report != null) {
                env.report.println("stickwire: passed over the " + failures.get(0) + "; loaded a private copy at "
                        + copy + " instead");
            }
            return copy;
        } catch (IOException | UnsatisfiedLinkError | SecurityException e) {
            String why = e instanceof Refused ? e.getMessage() : e.toString();
            failures.add("temporary folder " + temp + " (java.io.tmpdir): " + why);
            lastCause = e;
        }
        throw linkError("stickwire cannot load its native library for " + platform.label + "; tried the "
                + String.join("; then the ", failures) + ". A folder on a file system mounted noexec cannot"
                + " hold libraries (\"failed to map segment\"): name a folder that can with -D" + CACHE_PROPERTY
                + "=FOLDER, or a copy of the library with -D" + NATIVE_PROPERTY + "=FILE", lastCause);
    }

    /** A folder that may not hold the library: the message says which and why. */
    static final class Refused extends IOException {
        private static final long serialVersionUID = 1L;

        Refused(String message) {
            super(message);
        }
    }

    /**
     * The copy in the version folder of the cache folder {@code root}: reused
     * when it matches, else written anew under a temporary name and renamed.
     * Both folders must be the user's alone (see the class documentation);
     * the path returned has no link in it, so the file loaded is the one checked.
     */
    private static Path cachedCopy(Environment env, boolean windows, Path root, String folderName, String fileName,
            byte[] library, String digest) throws IOException {
        if (windows) {
            // Before anything is made there; again below, by the real path.
            refuseOutsideProfile(env, root.normalize());
        }
        Files.createDirectories(root, ownerOnly(FOLDER, null));
        Path real = root.toRealPath();
        UserPrincipal user = lookUpUser(env.userName);
        if (user == null) {
            throw new Refused("it cannot be checked: user.name " + env.userName + " names no user");
        }
        Owner owner = new Owner(user);
        if (windows) {
            refuseOutsideProfile(env, real);
        }
        refuseUnlessPrivate(owner, real, real.equals(root.normalize()) ? "it" : "it (" + real + ")");
        Path folder = real.resolve(folderName);
        try {
            Files.createDirectory(folder, ownerOnly(FOLDER, null));
        } catch (FileAlreadyExistsException e) {
            // Made by an earlier launch; checked below like a new one.
        }
        refuseUnlessPrivate(owner, folder, "its version folder " + folder);
        Path target = folder.resolve(fileName);
        if (owner.ownsAlone(target) && matches(target, library.length, digest)) {
            return target;
        }
        Path part = Files.createTempFile(folder, fileName + ".", ".part", ownerOnly(FILE, null));
        try {
            writeVerified(part, library, digest, env.writer);
            try {
                Files.move(part, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            } catch (IOException e) {
                // Another launch may have put the same copy in place meanwhile (and,
                // on Windows, have it loaded, so it cannot be replaced).
                if (!owner.ownsAlone(target) || !matches(target, library.length, digest)) {
                    throw e;
                }
            }
        } finally {
            Files.deleteIfExists(part);
        }
        return target;
    }

    /**
     * Copies the library into a new folder of this launch that only the
     * current user can enter, loads it and removes both where the platform
     * allows (a loaded DLL cannot be removed).
     */
    private static Path loadFreshCopy(Environment env, boolean windows, Path temp, String fileName, byte[] library,
            String digest) throws IOException {
        UserPrincipal user = lookUpUser(env.userName);
        Path folder = Files.createTempDirectory(temp, "stickwire", ownerOnly(FOLDER, user));
        Path copy = folder.resolve(fileName);
        boolean loaded = false;
        try {
            folder = folder.toRealPath();
            copy = folder.resolve(fileName);
            // Made just now, so its owner is the user this process runs as,
            // whatever user.name says.
            Owner owner = new Owner(Files.getOwner(folder));
            if (windows) {
                restrictToOwner(folder, owner.user());
            }
            refuseUnlessPrivate(owner, folder, "its new folder " + folder);
            // Private before the first byte is written, and never a file
            // someone else put there first.
            Files.createFile(copy, ownerOnly(FILE, user));
            writeVerified(copy, library, digest, env.writer);
            // A loaded library stays mapped without its file.
            env.linker.load(copy.toString());
            loaded = true;
            return copy;
        } finally {
            try {
                Files.deleteIfExists(copy);
                Files.deleteIfExists(folder);
            } catch (IOException e) {
                if (!(loaded && windows)) {
                    throw e;
                }
                // Windows keeps a loaded DLL: the folder stays behind, private.
            }
        }
    }

    /** Refuses a cache folder outside the user's profile, the rule on Windows. */
    private static void refuseOutsideProfile(Environment env, Path real) throws IOException {
        Path profile = env.profile == null ? null : env.profile.toAbsolutePath();
        if (profile != null && Files.isDirectory(profile)) {
            profile = profile.toRealPath();
        }
        if (profile == null || !real.startsWith(profile)) {
            throw new Refused("it lies outside the user's profile " + (profile == null ? "(user.home is not set)"
                    : profile) + ", where others may be able to change it");
        }
    }

    /**
     * Refuses {@code folder} (a real path) unless the current user owns it,
     * nobody else can write to it, and every folder above belongs to the user
     * or the system and nobody else can change its entries.
     */
    private static void refuseUnlessPrivate(Owner owner, Path folder, String name) throws IOException {
        String why = owner.whyNotPrivate(folder, true);
        if (why != null) {
            throw new Refused(name + " " + why);
        }
        for (Path above = folder.getParent(); above != null; above = above.getParent()) {
            why = owner.whyNotPrivate(above, false);
            if (why != null) {
                throw new Refused(name + " lies in " + above + ", which " + why);
            }
        }
    }

    /** The current user by name; null when the name finds none. */
    private static UserPrincipal lookUpUser(String userName) {
        try {
            return FileSystems.getDefault().getUserPrincipalLookupService().lookupPrincipalByName(userName);
        } catch (IOException | UnsupportedOperationException | SecurityException e) {
            return null;
        }
    }

    /** The current user and what a folder lets others do, by the means the file system offers. */
    static final class Owner {
        private final UserPrincipal user;
        private final boolean unix;

        Owner(UserPrincipal user) {
            this.user = user;
            this.unix = FileSystems.getDefault().supportedFileAttributeViews().contains("unix");
        }

        /**
         * Null when the user may keep the library in {@code folder} (or, for a
         * folder above, when nobody else can change it), else why not.
         */
        String whyNotPrivate(Path folder, boolean own) throws IOException {
            if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
                return "is not a folder";
            }
            if (!unix) {
                // Windows: no modes; the owner, and the profile rule or the private ACL do the rest.
                UserPrincipal folderOwner = Files.getOwner(folder, LinkOption.NOFOLLOW_LINKS);
                return !own || folderOwner.equals(user) ? null : "is owned by " + folderOwner.getName()
                        + ", not by " + user.getName();
            }
            int uid = (Integer) Files.getAttribute(folder, "unix:uid", LinkOption.NOFOLLOW_LINKS);
            int mode = (Integer) Files.getAttribute(folder, "unix:mode", LinkOption.NOFOLLOW_LINKS);
            UserPrincipal folderOwner = Files.getOwner(folder, LinkOption.NOFOLLOW_LINKS);
            boolean mine = folderOwner.equals(user);
            if (own ? !mine : !mine && uid != 0) {
                return "is owned by " + folderOwner.getName() + ", not by " + user.getName();
            }
            boolean othersWrite = (mode & 022) != 0;
            // In a sticky folder nobody but the owner can move or remove an entry.
            boolean sticky = (mode & 01000) != 0;
            if (othersWrite && (own || !sticky)) {
                return "can be written to by others (mode " + Integer.toOctalString(mode & 07777) + ")";
            }
            return null;
        }

        /** Whether {@code file} is a plain file of the user's that nobody else can write to. */
        boolean ownsAlone(Path file) throws IOException {
            if (!Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)) {
                return false;
            }
            if (!Files.getOwner(file, LinkOption.NOFOLLOW_LINKS).equals(user)) {
                return false;
            }
            return !unix || ((Integer) Files.getAttribute(file, "unix:mode", LinkOption.NOFOLLOW_LINKS) & 022) == 0;
        }

        UserPrincipal user() {
            return user;
        }
    }

    /**
     * Gives a folder on Windows an access list of the user alone, inherited
     * by what is made in it: the folder may have been made with the entries
     * of the folder above when the user could not be looked up by name.
     */
    private static void restrictToOwner(Path folder, UserPrincipal user) throws IOException {
        AclFileAttributeView view = Files.getFileAttributeView(folder, AclFileAttributeView.class);
        if (view != null) {
            view.setAcl(ownerOnlyAcl(user));
        }
    }

    private static List<AclEntry> ownerOnlyAcl(UserPrincipal user) {
        return Collections.singletonList(AclEntry.newBuilder()
                .setType(AclEntryType.ALLOW)
                .setPrincipal(user)
                .setPermissions(EnumSet.allOf(AclEntryPermission.class))
                .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT)
                .build());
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

    /**
     * The attributes that keep a new folder or file to the current user: POSIX
     * permissions, or on Windows an access list of {@code user} alone when it
     * is known; none otherwise (the folder above decides then).
     */
    private static FileAttribute<?>[] ownerOnly(String permissions, UserPrincipal user) {
        if (FileSystems.getDefault().supportedFileAttributeViews().contains("posix")) {
            return new FileAttribute<?>[] {
                PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(permissions))
            };
        }
        if (user == null || !FileSystems.getDefault().supportedFileAttributeViews().contains("acl")) {
            return new FileAttribute<?>[0];
        }
        final List<AclEntry> acl = ownerOnlyAcl(user);
        return new FileAttribute<?>[] {
            new FileAttribute<List<AclEntry>>() {
                @Override
                public String name() {
                    return "acl:acl";
                }

                @Override
                public List<AclEntry> value() {
                    return acl;
                }
            }
        };
    }

    private static UnsatisfiedLinkError linkError(String message, Throwable cause) {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message);
        error.initCause(cause);
        return error;
    }
}
