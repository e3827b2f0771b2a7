package com.corvanite.input.gamepad;

import java.util.concurrent.CopyOnWriteArrayList;

/**
 * The native gamepad library's Java side: five natives and the five static
 * callbacks that the library calls. Each notification is forwarded to the
 * registered {@link GamepadListener}s in registration order.
 *
 * <p>Thread: one thread does everything. The thread that calls {@link #init()}
 * must make every later call; all callbacks arrive on it.
 */
public final class NativeGamepad {
    private static final CopyOnWriteArrayList<GamepadListener> listeners = new CopyOnWriteArrayList<>();

    private NativeGamepad() {}

    /** Starts the library; on Windows the controllers already plugged in are announced inside this call. */
    public static native void init();

    /** Stops the library and forgets every device, without removal notifications. */
    public static native void shutdown();

    /** Number of devices the library lists now. */
    public static native int numDevices();

    /** Announces attached (and on Windows removed) controllers. */
    public static native void detectDevices();

    /** Announces button and axis changes since the previous call. */
    public static native void processEvents();

    public static void addListener(GamepadListener listener) {
        if (listener == null) {
            throw new NullPointerException("listener");
        }
        listeners.add(listener);
    }

    public static void removeListener(GamepadListener listener) {
        listeners.remove(listener);
    }

    static void deviceAttachCallback(int deviceID, int numButtons, int numAxes) {
        for (GamepadListener listener : listeners) {
            listener.deviceAttached(deviceID, numButtons, numAxes);
        }
    }

    static void deviceRemoveCallback(int deviceID) {
        for (GamepadListener listener : listeners) {
            listener.deviceRemoved(deviceID);
        }
    }

    static void buttonDownCallback(int deviceID, int buttonID) {
        for (GamepadListener listener : listeners) {
            listener.buttonDown(deviceID, buttonID);
        }
    }

    static void buttonUpCallback(int deviceID, int buttonID) {
        for (GamepadListener listener : listeners) {
            listener.buttonUp(deviceID, buttonID);
        }
    }

    static void axisMovedCallback(int deviceID, int axisID, float value, float lastValue) {
        for (GamepadListener listener : listeners) {
            listener.axisMoved(deviceID, axisID, value, lastValue);
        }
    }
}
