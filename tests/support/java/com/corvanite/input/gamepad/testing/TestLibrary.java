package com.corvanite.input.gamepad.testing;

/** Loads the library under test, named by the system property stickwire.library, once per JVM. */
public final class TestLibrary {
    private static boolean loaded;

    private TestLibrary() {}

    public static synchronized void load() {
        if (!loaded) {
            String path = System.getProperty("stickwire.library");
            if (path == null) {
                throw new IllegalStateException("system property stickwire.library is not set");
            }
            System.load(path);
            loaded = true;
        }
    }
}
