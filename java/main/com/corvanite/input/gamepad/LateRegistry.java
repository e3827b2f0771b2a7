package com.corvanite.input.gamepad;

/**
 * What {@link Gamepads} and {@link StandardGamepads} share for being added
 * after init: {@link NativeGamepad#addListener} marks them, and their next
 * read takes over what NativeGamepad has announced. A class rather than an
 * interface so that the marking stays out of their public methods.
 */
abstract class LateRegistry implements GamepadListener {
    /** Set when added to NativeGamepad (on any thread); taken over on the driving thread. */
    private volatile boolean takeOverPending;

    final void takeOverPending() {
        takeOverPending = true;
    }

    /** Called at the start of every read. */
    final void takeOverIfPending() {
        if (takeOverPending) {
            // Cleared first: a listener that reads the registry while it
            // hears the takeover must not start another one.
            takeOverPending = false;
            takeOver(AnnouncedDevices.listedNow());
        }
    }

    /** Makes this registry list what {@code seen} lists. */
    abstract void takeOver(Gamepads seen);

    /** The registry's own startFrame, for {@link FrameLoop}. */
    abstract void beginFrame();
}
