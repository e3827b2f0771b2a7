package com.corvanite.input.gamepad;

/**
 * The fan-out of the library's notifications: {@link NativeGamepad}'s
 * callbacks hand each one here, and it goes first to the record of
 * {@link AnnouncedDevices}, then to every registered listener in
 * registration order. A listener that throws does not keep the later ones
 * from hearing it: the first failure is rethrown once all have, and the
 * library then holds back the rest of its call's notifications.
 */
final class NativeListeners {
    private static final GamepadListener[] NO_LISTENERS = new GamepadListener[0];

    // Copied on every change (see ListenerArrays).
    private static volatile GamepadListener[] listeners = NO_LISTENERS;

    private NativeListeners() {}

    static synchronized void add(GamepadListener listener) {
        GamepadListener[] changed = ListenerArrays.with(listeners, listener);
        if (listener instanceof LateRegistry) {
            if (StickwireLoader.loadFailure() != null) {
                // Without a library a standard registry simply has no pads,
                // as a game expects on a platform without a native; any
                // other registry is told why, rather than the JVM's word for
                // numDevices at its first read.
                if (!(listener instanceof StandardGamepads)) {
                    StickwireLoader.rethrowFailure();
                }
            } else {
                ((LateRegistry) listener).takeOverPending();
            }
        }
        listeners = changed;
    }

    /** The listeners now, in registration order; the array must not be changed. */
    static GamepadListener[] registered() {
        return listeners;
    }

    static synchronized void remove(GamepadListener listener) {
        listeners = ListenerArrays.without(listeners, listener);
    }

    // The record is told first, so that a listener that throws cannot make it miss a change.

    static void deviceAttached(int deviceID, int numButtons, int numAxes) {
        AnnouncedDevices.RECORD.deviceAttached(deviceID, numButtons, numAxes);
        Throwable failure = null;
        for (GamepadListener listener : listeners) {
            try {
                listener.deviceAttached(deviceID, numButtons, numAxes);
            } catch (Throwable t) {
                failure = ListenerArrays.firstFailure(failure, t);
            }
        }
        ListenerArrays.rethrow(failure);
    }

    static void deviceRemoved(int deviceID) {
        AnnouncedDevices.RECORD.deviceRemoved(deviceID);
        Throwable failure = null;
        for (GamepadListener listener : listeners) {
            try {
                listener.deviceRemoved(deviceID);
            } catch (Throwable t) {
                failure = ListenerArrays.firstFailure(failure, t);
            }
        }
        ListenerArrays.rethrow(failure);
    }

    static void buttonDown(int deviceID, int buttonID) {
        AnnouncedDevices.RECORD.buttonDown(deviceID, buttonID);
        Throwable failure = null;
        for (GamepadListener listener : listeners) {
            try {
                listener.buttonDown(deviceID, buttonID);
            } catch (Throwable t) {
                failure = ListenerArrays.firstFailure(failure, t);
            }
        }
        ListenerArrays.rethrow(failure);
    }

    static void buttonUp(int deviceID, int buttonID) {
        AnnouncedDevices.RECORD.buttonUp(deviceID, buttonID);
        Throwable failure = null;
        for (GamepadListener listener : listeners) {
            try {
                listener.buttonUp(deviceID, buttonID);
            } catch (Throwable t) {
                failure = ListenerArrays.firstFailure(failure, t);
            }
        }
        ListenerArrays.rethrow(failure);
    }

    static void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        AnnouncedDevices.RECORD.axisMoved(deviceID, axisID, value, lastValue);
        Throwable failure = null;
        for (GamepadListener listener : listeners) {
            try {
                listener.axisMoved(deviceID, axisID, value, lastValue);
            } catch (Throwable t) {
                failure = ListenerArrays.firstFailure(failure, t);
            }
        }
        ListenerArrays.rethrow(failure);
    }
}
