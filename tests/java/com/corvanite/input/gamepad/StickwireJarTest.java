package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Paths;
import org.junit.jupiter.api.Test;

/** stickwire.jar as users get it, and the loader's public entry. */
class StickwireJarTest {
    @Test
    void jarLoadsItsOwnLinuxNativeAndStartsTheLibrary() throws Exception {
        String jar = System.getProperty("stickwire.jar");
        assumeTrue(jar != null, "this build puts no Linux native into stickwire.jar");
        // A loader of its own, so that the jar's classes and native are the ones used.
        try (URLClassLoader loader = new URLClassLoader(new URL[] {Paths.get(jar).toUri().toURL()},
                ClassLoader.getPlatformClassLoader())) {
            Class<?> stickwireLoader = Class.forName(StickwireLoader.class.getName(), true, loader);
            Class<?> nativeGamepad = Class.forName(NativeGamepad.class.getName(), true, loader);
            stickwireLoader.getMethod("load").invoke(null);
            stickwireLoader.getMethod("load").invoke(null); // once only

            nativeGamepad.getMethod("init").invoke(null);
            nativeGamepad.getMethod("detectDevices").invoke(null);
            nativeGamepad.getMethod("processEvents").invoke(null);
            nativeGamepad.getMethod("shutdown").invoke(null);
            assertEquals(0, nativeGamepad.getMethod("numDevices").invoke(null));

            String maps = new String(Files.readAllBytes(Paths.get("/proc/self/maps")));
            String tmp = Paths.get(System.getProperty("java.io.tmpdir")).toRealPath().toString();
            assertTrue(maps.matches("(?s).*" + java.util.regex.Pattern.quote(tmp)
                    + "/stickwire[^/\n]*/libstickwire\\.so \\(deleted\\).*"),
                    "the jar's library is mapped from a removed private copy");
        }
    }

    @Test
    void loadWithoutANativeForThisPlatformSaysWhatIsMissing() {
        // The test class path holds stickwire-classes.jar, which carries no natives.
        assumeTrue(StickwireLoader.platform(System.getProperty("os.name"), System.getProperty("os.arch"))
                == StickwireLoader.Platform.LINUX_X86_64, "written for Linux amd64");
        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class, StickwireLoader::load);
        assertTrue(error.getMessage().contains("no native library for Linux amd64"), error.getMessage());
        assertTrue(error.getMessage().contains("natives/linux-x86_64/libstickwire.so"), error.getMessage());
    }
}
