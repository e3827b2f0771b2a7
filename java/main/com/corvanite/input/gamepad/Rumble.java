package com.corvanite.input.gamepad;

/**
 * Rumble requests of {@link NativeGamepad} and {@link StandardGamepad}:
 * checked and converted here, carried out by two natives that the library
 * binds where {@link NativeGamepad} declares them. A library that binds
 * neither (one built before them) answers that no device can rumble.
 */
final class Rumble {
    /** The motors' full strength as the natives take it. */
    static final int FULL = 65535;

    // Set once a native turned out unbound, so that it is not tried at every call.
    private static volatile boolean unbound;

    private Rumble() {}

    static boolean canRumble(int deviceID) {
        if (unbound) {
            return false;
        }
        try {
            return NativeGamepad.deviceCanRumble(deviceID);
        } catch (UnsatisfiedLinkError e) {
            unbound = true;
            return false;
        }
    }

    static boolean rumble(int deviceID, float low, float high, int durationMillis) {
        int lowStrength = strength(low, "low");
        int highStrength = strength(high, "high");
        checkDuration(durationMillis);
        return send(deviceID, lowStrength, highStrength, durationMillis);
    }

    static void stop(int deviceID) {
        send(deviceID, 0, 0, 0);
    }

    private static boolean send(int deviceID, int low, int high, int durationMillis) {
        if (unbound) {
            return false;
        }
        try {
            return NativeGamepad.deviceRumble(deviceID, low, high, durationMillis);
        } catch (UnsatisfiedLinkError e) {
            unbound = true;
            return false;
        }
    }

    static void checkDuration(int durationMillis) {
        if (durationMillis < 0) {
            throw new IllegalArgumentException("rumble duration is negative: " + durationMillis + " ms");
        }
    }

    /** An intensity clamped to [0, 1], as 0 to {@link #FULL}; NaN is refused. */
    static int strength(float intensity, String motor) {
        if (Float.isNaN(intensity)) {
            throw new IllegalArgumentException("rumble intensity of the " + motor + "-frequency motor is NaN");
        }
        float clamped = intensity < 0f ? 0f : intensity > 1f ? 1f : intensity;
        return Math.round(clamped * FULL);
    }
}
