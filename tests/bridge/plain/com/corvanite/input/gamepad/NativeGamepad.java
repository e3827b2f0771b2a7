package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.List;

/**
 * NativeGamepad as an application may bring its own: the five natives and
 * the five callbacks, which only note what arrives, and no checks in Java.
 */
public final class NativeGamepad {
    private static final List<String> events = new ArrayList<>();

    private NativeGamepad() {}

    public static native void init();

    public static native void shutdown();

    public static native int numDevices();

    public static native void detectDevices();

    public static native void processEvents();

    /** The notifications so far, each with the thread it arrived on, forgetting them. */
    public static synchronized List<String> takeEvents() {
        List<String> taken = new ArrayList<>(events);
        events.clear();
        return taken;
    }

    private static synchronized void note(String event) {
        events.add(event + " on " + Thread.currentThread().getName());
    }

    static void deviceAttachCallback(int deviceID, int numButtons, int numAxes) {
        note("attach " + deviceID + " " + numButtons + " " + numAxes);
    }

    static void deviceRemoveCallback(int deviceID) {
        note("remove " + deviceID);
    }

    static void buttonDownCallback(int deviceID, int buttonID) {
        note("down " + deviceID + " " + buttonID);
    }

    static void buttonUpCallback(int deviceID, int buttonID) {
        note("up " + deviceID + " " + buttonID);
    }

    static void axisMovedCallback(int deviceID, int axisID, float value, float lastValue) {
        note("axis " + deviceID + " " + axisID);
    }
}
