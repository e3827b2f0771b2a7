package com.corvanite.input.gamepad;

/**
 * Receives the notifications of the native library, once registered with
 * {@link NativeGamepad#addListener}. Every method is called on the thread that
 * drives {@link NativeGamepad}, inside one of its native calls (on macOS a
 * removal also arrives from that thread's run loop). All methods do nothing by
 * default, so a listener overrides only what it needs.
 *
 * <p>Devices are identified by a number that is unique for each attachment: a
 * controller that is unplugged and plugged in again gets a new one. Buttons
 * and axes are numbered from 0 within their device. Axis values are normalised:
 * sticks and plain axes in [-1, 1] (a Windows stick's full negative deflection
 * lies slightly below -1), Windows triggers in [0, 1], the two halves of a
 * macOS hat switch in {-1, 0, 1}.
 *
 * <p>A listener that throws stops the delivery of the current native call; see
 * {@link NativeGamepad} for what happens to the remaining notifications.
 */
public interface GamepadListener {
    /** A controller was attached; note the order: buttons before axes. */
    default void deviceAttached(int deviceID, int numButtons, int numAxes) {}

    /** A controller was removed; its identifier is never handed out again. */
    default void deviceRemoved(int deviceID) {}

    /** A button was pressed. */
    default void buttonDown(int deviceID, int buttonID) {}

    /** A button was released. */
    default void buttonUp(int deviceID, int buttonID) {}

    /** An axis moved from {@code lastValue} to {@code value}. */
    default void axisMoved(int deviceID, int axisID, float value, float lastValue) {}
}
