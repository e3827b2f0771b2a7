package com.corvanite.input.gamepad.demo;

/**
 * Loads a native library for the class loader that defined this class. A
 * stand-in session loads a fresh copy of this class in its own loader, because
 * natives bind only to libraries loaded by their class's own loader.
 */
public final class LibraryHook {
    private LibraryHook() {}

    public static void load(String path) {
        System.load(path);
    }
}
