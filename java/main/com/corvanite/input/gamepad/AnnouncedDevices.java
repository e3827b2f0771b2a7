package com.corvanite.input.gamepad;

/**
 * Every device the library announced and did not remove, with its controls,
 * for a {@link Gamepads} or {@link StandardGamepads} registered late (see
 * {@link LateRegistry}). {@link NativeListeners} keeps it up to date on the
 * driving thread.
 */
final class AnnouncedDevices {
    /** Fed with every notification, before any listener. */
    static final Gamepads RECORD = new Gamepads();

    private AnnouncedDevices() {}

    /** The devices announced and not removed that the library still lists; call it between native calls. */
    static Gamepads listedNow() {
        // A shutdown forgets every device without removals.
        NativeDeviceInfo info = NativeDeviceInfo.INSTANCE;
        if (info.isBound()) {
            // A listed device has a name, if only an empty one.
            RECORD.keepOnly(deviceID -> info.name(deviceID) != null);
        } else {
            // A library that cannot say which devices it lists: identifiers
            // only grow, so the ones a shutdown forgot are the oldest. On
            // macOS the count also has devices not announced yet.
            RECORD.keepNewest(NativeGamepad.numDevices());
        }
        return RECORD;
    }
}
