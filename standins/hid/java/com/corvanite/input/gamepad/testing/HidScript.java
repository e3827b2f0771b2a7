package com.corvanite.input.gamepad.testing;

/**
 * Scripts the HID stand-in of the test library: game pads are plugged in,
 * report values and are unplugged, and the library hears of it when its
 * {@code detectDevices} or {@code processEvents} runs its own run-loop mode;
 * {@link #runLoopRunOnce()} is the application's own run of the calling
 * thread's run loop, which runs none of the library's callbacks. Script on
 * the thread that called {@code NativeGamepad.init()}.
 *
 * <p>Element descriptors are words separated by spaces; element cookies count
 * from 1 in that order: {@code hat} (0..7 with a null state), {@code hat:MIN:MAX[:null]},
 * {@code axis:MIN:MAX}, {@code misc:MIN:MAX}, {@code buttons:N}, {@code button:PAGE:USAGE},
 * {@code usage:PAGE:USAGE:MIN:MAX} (an element of that page and usage; numbers in C notation),
 * {@code output}, {@code collection}.
 */
public final class HidScript {
    private HidScript() {}

    /**
     * Unplugs every device without notifications and forgets pending reports.
     * Returns null, or a description of the CF objects leaked, released too
     * often or misused since the previous reset (call it after shutdown).
     */
    public static native String reset();

    /** Plugs in a game pad; a null product leaves the name out. Returns its handle, or 0 for a bad descriptor. */
    public static native int addDevice(int vendorID, int productID, String product, String elements);

    /** Unplugs a device; the removal is reported at the next run of the run loop. */
    public static native void removeDevice(int device);

    /** Reports a 4-byte value of the element with this cookie; false when there is no such element. */
    public static native boolean reportValue(int device, int cookie, long value, long timestamp);

    /** Runs the run loop once in its default mode, as an application does; returns the number of callbacks made. */
    public static native int runLoopRunOnce();
}
