package com.corvanite.input.gamepad;

/**
 * Loads a library for the class loader that defines it, as an application
 * with its own copy of the native does; StickwireJarTest defines a copy of
 * this class inside the class loader of the jar under test.
 */
public final class OwnLibrary {
    private OwnLibrary() {}

    public static void load(String path) {
        System.load(path);
    }
}
