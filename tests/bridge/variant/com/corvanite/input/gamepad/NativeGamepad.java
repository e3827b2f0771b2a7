package com.corvanite.input.gamepad;

/** NativeGamepad as an application might get it wrong: axisMovedCallback is missing. */
public final class NativeGamepad {
    private NativeGamepad() {}

    public static native void init();

    public static native void shutdown();

    public static native int numDevices();

    public static native void detectDevices();

    public static native void processEvents();

    static void deviceAttachCallback(int deviceID, int numButtons, int numAxes) {}

    static void deviceRemoveCallback(int deviceID) {}

    static void buttonDownCallback(int deviceID, int buttonID) {}

    static void buttonUpCallback(int deviceID, int buttonID) {}
}
