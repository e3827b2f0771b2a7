package com.corvanite.input.gamepad.bridge;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/**
 * The library under test (each deliverable's build in turn) loaded for an
 * application's own NativeGamepad, which declares the five natives and none
 * of the device natives: the load succeeds and the natives work.
 */
class OwnNativeGamepadTest {
    private static URL jar(String property) throws Exception {
        String path = System.getProperty(property);
        assertNotNull(path, "system property " + property);
        return Path.of(path).toUri().toURL();
    }

    @Test
    void loadsAndRunsThroughAStartAndAStop() throws Exception {
        URL[] jars = {jar("stickwire.bridge.loaderJar"), jar("stickwire.bridge.plainJar")};
        try (URLClassLoader loader = new URLClassLoader(jars, ClassLoader.getPlatformClassLoader())) {
            Method load = Class.forName("com.corvanite.input.gamepad.isolated.Loader", true, loader)
                    .getMethod("load", String.class);
            load.invoke(null, System.getProperty("stickwire.library"));
            Class<?> gamepad = Class.forName("com.corvanite.input.gamepad.NativeGamepad", true, loader);
            gamepad.getMethod("init").invoke(null);
            gamepad.getMethod("detectDevices").invoke(null);
            gamepad.getMethod("processEvents").invoke(null);
            gamepad.getMethod("shutdown").invoke(null);
            assertEquals(0, gamepad.getMethod("numDevices").invoke(null));
        }
    }
}
