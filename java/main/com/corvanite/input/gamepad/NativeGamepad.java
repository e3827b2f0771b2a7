package com.corvanite.input.gamepad;

/**
 * The native gamepad library's Java side: five natives and the five static
 * callbacks that the library calls. Each notification is forwarded to the
 * registered {@link GamepadListener}s in registration order.
 *
 * <p>The first use of this class loads the native library through
 * {@link StickwireLoader}, which also says where it comes from. When no
 * library can be loaded (an unsupported platform among other reasons) the
 * class stays usable: listeners can be added and removed, a
 * {@link StandardGamepads} has no pads, a registration of a {@link Gamepads}
 * and {@link StickwireLoader#load()} throw, every time, the
 * {@link UnsatisfiedLinkError} that says what was tried, and a native method throws the JVM's own {@code UnsatisfiedLinkError}
 * naming that method. Calling {@link StickwireLoader#load()} first is possible
 * but not needed.
 *
 * <h2>Threads</h2>
 * One thread does everything: the thread that calls {@link #init()} must make
 * every later native call, and every listener is called on it. Any one thread
 * will do, for example {@code main} in a plain game loop or the AWT event
 * dispatch thread with a {@link javax.swing.Timer}. On macOS the library runs
 * that thread's run loop itself, in a run-loop mode of its own and only inside
 * {@link #detectDevices()} and {@link #processEvents()}, without waiting: device
 * arrivals, input values and removals come in there, so the application need
 * not run the run loop, and its own runs of it call no listener.
 * Listeners may be added and removed from any thread; a change made during a
 * notification takes effect with the next one.
 *
 * <h2>Call rates</h2>
 * <ul>
 * <li>{@link #processEvents()} once every frame: it delivers the button and
 * axis changes since the previous call.</li>
 * <li>{@link #detectDevices()} at a low rate, such as once a second. On Windows
 * it queries all four controller slots, and a query of an empty slot is slow
 * on real systems.</li>
 * <li>On Windows the library polls: a button pressed and released again between
 * two {@code processEvents} calls is never seen, so call it often enough for
 * the shortest press that matters.</li>
 * </ul>
 *
 * <h2>Exceptions</h2>
 * A {@link RuntimeException} or {@link Error} thrown by a listener does not
 * keep the listeners added after it from hearing the same notification: once
 * all have heard it, the first exception (later ones added to it as
 * suppressed) propagates to the caller of the native method that made the
 * notification. The library then holds back the rest of that call's
 * notifications; where the platform allows, they arrive with the next call.
 *
 * <h2>One call per frame</h2>
 * {@link Gamepads#update()} and {@link StandardGamepads#update()} make the
 * calls above in their order, once per frame, detection at its low rate
 * included; the separate calls stay for applications that want their own.
 * {@link StickwireLoader#isSupported()} tells, without throwing, whether
 * the library could be loaded on this platform.
 */
public final class NativeGamepad {
    static {
        // Loading runs the library's JNI_OnLoad, which looks this class up
        // while it is still being initialised: it keeps no fields for that reason.
        StickwireLoader.loadForNativeGamepad();
    }

    private NativeGamepad() {}

    /** Does nothing; calling it initialises this class, which loads the library. */
    static void initialise() {}

    /**
     * Starts the library; on Windows and Linux the controllers already
     * plugged in are announced inside this call, on macOS by the first
     * {@link #detectDevices()}.
     * What follows each attachment is the library's contract
     * ({@code api/Gamepad.h}). A second call while started does nothing.
     * After {@link #shutdown()} it starts the library again.
     */
    public static native void init();

    /**
     * Stops the library and forgets every device, without removal
     * notifications: a {@link Gamepads} still lists the devices of before.
     */
    public static native void shutdown();

    /**
     * Number of devices the library lists now. On macOS this includes devices
     * whose attachment has not been announced yet.
     *
     * @return the number of devices, 0 before {@link #init()} and after {@link #shutdown()}
     */
    public static native int numDevices();

    /**
     * Announces attached controllers (on Windows also removed ones). Call it at
     * a low rate, such as once a second.
     */
    public static native void detectDevices();

    /**
     * Announces button and axis changes since the previous call (on Windows also
     * controllers found unplugged). Call it once every frame.
     */
    public static native void processEvents();

    // What a device is, for the standard layout (see DeviceInfo, whose
    // adapter NativeDeviceInfo calls these). The library binds them when it
    // loads, where they are declared; an application's own NativeGamepad may
    // leave them out. Like the natives above they answer only on the thread
    // that called init, and only for a device listed now.

    /** 1 XInput, 2 IOKit HID, 3 evdev; 0 before init. */
    static native int backend();

    /** The device's name, or null when it is not listed. */
    static native String deviceName(int deviceID);

    static native int deviceVendor(int deviceID);

    static native int deviceProduct(int deviceID);

    /** evdev: the bus type; IOKit HID: 3; XInput: 0. */
    static native int deviceBus(int deviceID);

    /** evdev: the version number; IOKit HID: its "VersionNumber" or 0; XInput: 0. */
    static native int deviceVersion(int deviceID);

    /** The platform code of a button (see DeviceInfo), -1 when unknown. */
    static native int buttonCode(int deviceID, int buttonID);

    /** The platform code of an axis (see DeviceInfo), -1 when unknown. */
    static native int axisCode(int deviceID, int axisID);

    // Rumble (see Rumble, which checks and converts the requests): strengths
    // 0 to 65535, a duration in milliseconds, 0 to stop. Bound like the
    // device natives above, and like them answered only on the thread that
    // called init and only for a device listed now.

    static native boolean deviceCanRumble(int deviceID);

    static native boolean deviceRumble(int deviceID, int low, int high, int durationMillis);

    /**
     * Whether a device can rumble: on Windows every XInput controller (XInput
     * cannot tell whether one has motors; one without ignores the request); on
     * Linux a pad whose driver offers rumble and whose node the user may open
     * for writing; on macOS none.
     *
     * @param deviceID the device's identifier
     * @return false also for a device not listed, before {@link #init()} and after {@link #shutdown()}
     * @throws IllegalStateException when called from another thread than the one that called {@link #init()}
     */
    public static boolean canRumble(int deviceID) {
        return Rumble.canRumble(deviceID);
    }

    /**
     * Runs a device's two motors, replacing whatever it was told before.
     * Intensities are in [0, 1] (outside values are clamped). The rumble ends
     * after {@code durationMillis}: on Linux the kernel's driver ends it by
     * itself; otherwise (and as a bound everywhere) the library ends it in its
     * first {@link #processEvents()} or {@link #detectDevices()} after that
     * time. An application that stops calling both keeps the motors running
     * until its next call or {@link #shutdown()}: never longer than the
     * duration plus one call. A removed device stops; {@link #shutdown()}
     * stops every device.
     *
     * @param deviceID the device's identifier
     * @param low the low-frequency (heavy, left) motor's intensity
     * @param high the high-frequency (light, right) motor's intensity
     * @param durationMillis how long, in milliseconds; 0 stops the motors
     * @return true when the device took the request; false for a device that
     *         cannot rumble or is not listed (nothing happens then)
     * @throws IllegalArgumentException when an intensity is NaN or the duration is negative
     * @throws IllegalStateException when called from another thread than the one that called {@link #init()}
     */
    public static boolean rumble(int deviceID, float low, float high, int durationMillis) {
        return Rumble.rumble(deviceID, low, high, durationMillis);
    }

    /**
     * Stops a device's motors; does nothing for a device that cannot rumble or is not listed.
     *
     * @param deviceID the device's identifier
     * @throws IllegalStateException when called from another thread than the one that called {@link #init()}
     */
    public static void stopRumble(int deviceID) {
        Rumble.stop(deviceID);
    }

    /**
     * Adds a listener after those already added; the same listener added twice
     * is called twice. A {@link Gamepads} or {@link StandardGamepads} added
     * here takes over the devices announced so far (see there); other
     * listeners hear only what comes next.
     *
     * @param listener the listener to call from now on
     * @throws NullPointerException if {@code listener} is null
     * @throws UnsatisfiedLinkError for a {@link Gamepads} when the native
     *         library could not be loaded: the loader's error (a
     *         {@link StandardGamepads} is added and has no pads)
     */
    public static void addListener(GamepadListener listener) {
        NativeListeners.add(listener);
    }

    /**
     * Removes the first registration of {@code listener}; does nothing when it is not registered.
     *
     * @param listener the listener to call no more
     */
    public static void removeListener(GamepadListener listener) {
        NativeListeners.remove(listener);
    }

    // The five methods below are called by the native library; their names and
    // signatures are fixed by it.

    static void deviceAttachCallback(int deviceID, int numButtons, int numAxes) {
        NativeListeners.deviceAttached(deviceID, numButtons, numAxes);
    }

    static void deviceRemoveCallback(int deviceID) {
        NativeListeners.deviceRemoved(deviceID);
    }

    static void buttonDownCallback(int deviceID, int buttonID) {
        NativeListeners.buttonDown(deviceID, buttonID);
    }

    static void buttonUpCallback(int deviceID, int buttonID) {
        NativeListeners.buttonUp(deviceID, buttonID);
    }

    static void axisMovedCallback(int deviceID, int axisID, float value, float lastValue) {
        NativeListeners.axisMoved(deviceID, axisID, value, lastValue);
    }
}
