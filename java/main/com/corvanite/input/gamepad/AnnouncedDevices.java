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
        // A shutdown forgets every device without removals. Identifiers only
        // grow, so the ones it forgot are the oldest.
        RECORD.keepNewest(NativeGamepad.numDevices());
        return RECORD;
    }
}
