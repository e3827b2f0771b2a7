package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.TestLibrary;
import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Which native the loader picks, where it loads it from, and what it says when none fits. */
class StickwireLoaderTest {
    private static final byte[] LIBRARY_BYTES = "not really a library".getBytes();

    /** Records the loader's calls; for load() also what the extracted copy looks like at that moment. */
    private static class RecordingLinker implements StickwireLoader.Linker {
        final List<String> calls = new ArrayList<>();
        byte[] loadedBytes;
        String filePermissions;
        String folderPermissions;
        List<Path> folderEntries;

        @Override
        public void loadLibrary(String libraryName) {
            calls.add("loadLibrary " + libraryName);
        }

        @Override
        public void load(String absolutePath) {
            Path copy = Paths.get(absolutePath);
            calls.add("load " + copy.getFileName());
            try {
                loadedBytes = Files.readAllBytes(copy);
                filePermissions = PosixFilePermissions.toString(Files.getPosixFilePermissions(copy));
                folderPermissions = PosixFilePermissions.toString(Files.getPosixFilePermissions(copy.getParent()));
                try (Stream<Path> entries = Files.list(copy.getParent())) {
                    folderEntries = Arrays.asList(entries.toArray(Path[]::new));
                }
            } catch (IOException e) {
                throw new AssertionError(e);
            }
        }
    }

    /** Serves LIBRARY_BYTES for every path and records which were asked for. */
    private final List<String> requested = new ArrayList<>();
    private final StickwireLoader.ResourceSource resources = path -> {
        requested.add(path);
        return new ByteArrayInputStream(LIBRARY_BYTES);
    };
    private final RecordingLinker linker = new RecordingLinker();

    @ParameterizedTest(name = "{0} {1} -> {2}")
    @CsvSource({
        "Windows 10,         amd64,   natives/windows-x86_64/stickwire64.dll, stickwire64.dll",
        "Windows 11,         x86_64,  natives/windows-x86_64/stickwire64.dll, stickwire64.dll",
        "Windows Server 2022, amd64,  natives/windows-x86_64/stickwire64.dll, stickwire64.dll",
        "Mac OS X,           x86_64,  natives/macos/libstickwire.dylib,       libstickwire.dylib",
        "Mac OS X,           aarch64, natives/macos/libstickwire.dylib,       libstickwire.dylib",
        "Linux,              amd64,   natives/linux-x86_64/libstickwire.so,   libstickwire.so",
    })
    void supportedPlatformExtractsItsOwnResource(String osName, String osArch, String resource, String fileName) {
        Path copy = StickwireLoader.load(osName, osArch, "", resources, linker);

        assertEquals(Arrays.asList(resource), requested);
        assertEquals(Arrays.asList("load " + fileName), linker.calls);
        assertEquals(fileName, copy.getFileName().toString());
        assertArrayEquals(LIBRARY_BYTES, linker.loadedBytes);
    }

    @ParameterizedTest(name = "{0} {1}")
    @CsvSource({
        "Windows 10, x86",
        "Windows 11, aarch64",
        "Linux,      aarch64",
        "Linux,      i386",
        "FreeBSD,    amd64",
        "SunOS,      sparcv9",
    })
    void unsupportedPlatformIsNamedInTheError(String osName, String osArch) {
        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class,
                () -> StickwireLoader.load(osName, osArch, "", resources, linker));

        assertTrue(error.getMessage().contains("os.name=" + osName + ", os.arch=" + osArch), error.getMessage());
        assertEquals(Arrays.asList(), requested);
        assertEquals(Arrays.asList(), linker.calls);
    }

    @Test
    void extractedCopyIsPrivateInAFreshFolderAndGoneAfterLoading() {
        Path copy = StickwireLoader.load("Linux", "amd64", "", resources, linker);
        Path again = StickwireLoader.load("Linux", "amd64", "", resources, new RecordingLinker());

        assertEquals("rw-------", linker.filePermissions);
        assertEquals("rwx------", linker.folderPermissions);
        assertEquals(Arrays.asList(copy), linker.folderEntries);
        assertEquals(Paths.get(System.getProperty("java.io.tmpdir")).toAbsolutePath(),
                copy.getParent().getParent().toAbsolutePath());
        assertNotEquals(copy.getParent(), again.getParent());
        // A loaded library stays mapped: the copy and its folder are removed at once.
        assertFalse(Files.exists(copy));
        assertFalse(Files.exists(copy.getParent()));
    }

    @Test
    void copyIsRemovedWhenLoadingFails() {
        StickwireLoader.Linker failing = new RecordingLinker() {
            @Override
            public void load(String absolutePath) {
                super.load(absolutePath);
                throw new UnsatisfiedLinkError("bad library");
            }
        };
        assertThrows(UnsatisfiedLinkError.class,
                () -> StickwireLoader.load("Linux", "amd64", "", resources, failing));
        Path copy = ((RecordingLinker) failing).folderEntries.get(0);
        assertFalse(Files.exists(copy.getParent()));
    }

    @Test
    void libraryOnTheLibraryPathIsPreferred(@TempDir Path empty, @TempDir Path folder) throws IOException {
        Files.write(folder.resolve("libstickwire.so"), LIBRARY_BYTES);
        Files.write(folder.resolve("stickwire64.dll"), LIBRARY_BYTES);
        String libraryPath = empty + File.pathSeparator + File.pathSeparator + folder;

        assertNull(StickwireLoader.load("Linux", "amd64", libraryPath, resources, linker));
        assertNull(StickwireLoader.load("Windows 10", "amd64", libraryPath, resources, linker));

        assertEquals(Arrays.asList("loadLibrary stickwire", "loadLibrary stickwire64"), linker.calls);
        assertEquals(Arrays.asList(), requested);
    }

    @Test
    void anotherPlatformsLibraryOnTheLibraryPathDoesNotCount(@TempDir Path folder) throws IOException {
        Files.write(folder.resolve("stickwire64.dll"), LIBRARY_BYTES);
        Files.createDirectory(folder.resolve("libstickwire.so")); // a folder, not a library

        StickwireLoader.load("Linux", "amd64", folder.toString(), resources, linker);

        assertEquals(Arrays.asList("load libstickwire.so"), linker.calls);
    }

    @Test
    void missingResourceNamesThePlatformAndTheResource() {
        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class,
                () -> StickwireLoader.load("Mac OS X", "aarch64", "", path -> null, linker));

        assertTrue(error.getMessage().contains("os.name=Mac OS X, os.arch=aarch64"), error.getMessage());
        assertTrue(error.getMessage().contains("natives/macos/libstickwire.dylib"), error.getMessage());
        assertEquals(Arrays.asList(), linker.calls);
    }

    @Test
    void unreadableResourceIsALinkErrorWithTheCause() {
        IOException broken = new IOException("truncated jar");
        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class,
                () -> StickwireLoader.load("Linux", "amd64", "", path -> {
                    throw broken;
                }, linker));
        assertEquals(broken, error.getCause());
    }

    @Test
    void extractedLibraryIsReallyLoaded() throws IOException {
        // The library under test comes first, so every native keeps binding to it.
        TestLibrary.load();
        Path library = Paths.get(System.getProperty("stickwire.library"));

        Path copy = StickwireLoader.load("Linux", "amd64", "", path -> Files.newInputStream(library),
                StickwireLoader.SYSTEM);

        String maps = new String(Files.readAllBytes(Paths.get("/proc/self/maps")));
        assertTrue(maps.contains(copy.toString()), "the copy is mapped into the process: " + copy);
        assertEquals(0, NativeGamepad.numDevices());
    }
}
