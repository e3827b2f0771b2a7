package com.corvanite.input.gamepad;

/**
 * The fan-out of the library's notifications: {@link NativeGamepad}'s
 * callbacks hand each one here, and it goes first to the record of
 * {@link AnnouncedDevices}, then to every registered listener in
 * registration order.
 */
final class NativeListeners {
    private static final GamepadListener[] NO_LISTENERS = new GamepadListener[0];

    // Copied on every change (see ListenerArrays).
    private static volatile GamepadListener[] listeners = NO_LISTENERS;

    private NativeListeners() {}

    static synchronized void add(GamepadListener listener) {
        GamepadListener[] changed = ListenerArrays.with(listeners, listener);
        if (listener instanceof LateRegistry) {
            // A registry reads the library; without one, the reason rather
            // than the JVM's word for numDevices at its first read.
            StickwireLoader.rethrowFailure();
            ((LateRegistry) listener).takeOverPending();
        }
        listeners = changed;
    }

    static synchronized void remove(GamepadListener listener) {
        listeners = ListenerArrays.without(listeners, listener);
    }

    // The record is told first, so that a listener that throws cannot make it miss a change.

    static void deviceAttached(int deviceID, int numButtons, int numAxes) {
        AnnouncedDevices.RECORD.deviceAttached(deviceID, numButtons, numAxes);
        for (GamepadListener listener : listeners) {
            listener.deviceAttached(deviceID, numButtons, numAxes);
        }
    }

    static void deviceRemoved(int deviceID) {
        AnnouncedDevices.RECORD.deviceRemoved(deviceID);
        for (GamepadListener listener : listeners) {
            listener.deviceRemoved(deviceID);
        }
    }

    static void buttonDown(int deviceID, int buttonID) {
        AnnouncedDevices.RECORD.buttonDown(deviceID, buttonID);
        for (GamepadListener listener : listeners) {
            listener.buttonDown(deviceID, buttonID);
        }
    }

    static void buttonUp(int deviceID, int buttonID) {
        AnnouncedDevices.RECORD.buttonUp(deviceID, buttonID);
        for (GamepadListener listener : listeners) {
            listener.buttonUp(deviceID, buttonID);
        }
    }

    static void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        AnnouncedDevices.RECORD.axisMoved(deviceID, axisID, value, lastValue);
        for (GamepadListener listener : listeners) {
            listener.axisMoved(deviceID, axisID, value, lastValue);
        }
    }
}
