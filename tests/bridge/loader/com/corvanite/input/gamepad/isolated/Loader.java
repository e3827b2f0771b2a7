package com.corvanite.input.gamepad.isolated;

/**
 * Calls System.load from inside the class loader that defined it: JNI_OnLoad
 * looks up NativeGamepad through the loader of the class that loads the
 * library, so the test can choose which NativeGamepad, if any, it finds.
 */
public final class Loader {
    private Loader() {}

    public static void load(String path) {
        System.load(path);
    }
}
