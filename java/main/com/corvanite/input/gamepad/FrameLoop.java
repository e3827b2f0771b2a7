package com.corvanite.input.gamepad;

/**
 * The frame of {@link Gamepads#update()} and {@link StandardGamepads#update()}:
 * every registry's frame begins, then detection when it is due, then the
 * input of the frame. Detection is due at the first update and then once a
 * second at most, by {@link System#nanoTime()} read inside the call: no
 * thread and no timer. One library per class loader, so the time of the last
 * detection is kept here, for every registry; like the library it is touched
 * on the driving thread only.
 */
final class FrameLoop {
    /** The least time between two detections: on Windows a detection asks all four slots, which is slow. */
    static final long DETECTION_INTERVAL_NANOS = 1_000_000_000L;

    private static boolean detectedOnce;
    private static long lastDetection;

    private FrameLoop() {}

    static void update(LateRegistry caller, long now) {
        if (StickwireLoader.loadFailure() != null) {
            return; // no library: no pads, and nothing to ask
        }
        // Every registry's frame begins before the notifications of the
        // frame arrive; begun after them, this frame's presses would be lost.
        boolean callerRegistered = false;
        for (GamepadListener listener : NativeListeners.registered()) {
            if (listener instanceof LateRegistry) {
                ((LateRegistry) listener).beginFrame();
                callerRegistered |= listener == caller;
            }
        }
        if (!callerRegistered) {
            caller.beginFrame();
        }
        // Detection before the input: on macOS the input of a device that
        // arrived comes after its attachment, which detectDevices delivers.
        if (!detectedOnce || now - lastDetection >= DETECTION_INTERVAL_NANOS) {
            detectedOnce = true;
            lastDetection = now;
            NativeGamepad.detectDevices();
        }
        NativeGamepad.processEvents();
    }
}
