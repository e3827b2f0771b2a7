package com.corvanite.input.gamepad;

/**
 * Receives the notifications of the native library, once registered with
 * {@link NativeGamepad#addListener}. Every method is called on the thread that
 * drives {@link NativeGamepad}, inside one of its native calls. All methods do nothing by
 * default, so a listener overrides only what it needs.
 *
 * <p>Devices are identified by a number that is unique for each attachment: a
 * controller that is unplugged and plugged in again gets a new one. Buttons
 * and axes are numbered from 0 within their device. Axis values are
 * normalised: sticks and plain axes in [-1, 1] (a Windows stick's full
 * negative deflection lies slightly below -1), Windows triggers in [0, 1],
 * macOS and Linux triggers in [-1, 1] resting at -1, the two halves of a hat
 * switch in {-1, 0, 1}. A stick pushed up reads positive on Windows and
 * negative on macOS and Linux; the package overview has the full table.
 *
 * <p>The order of a device's notifications (attach, held state, input,
 * removal) and which reports notify is the library's contract, written once
 * in the native header {@code api/Gamepad.h} ("The contract").
 *
 * <p>A listener that throws stops the delivery of the current native call; see
 * {@link NativeGamepad} for what happens to the remaining notifications.
 */
public interface GamepadListener {
    /**
     * A controller was attached; note the order: buttons before axes.
     *
     * @param deviceID the new device's identifier
     * @param numButtons its number of buttons
     * @param numAxes its number of axes
     */
    default void deviceAttached(int deviceID, int numButtons, int numAxes) {}

    /**
     * A controller was removed; its identifier is never handed out again.
     *
     * @param deviceID the identifier of the device that is gone
     */
    default void deviceRemoved(int deviceID) {}

    /**
     * A button was pressed.
     *
     * @param deviceID the device's identifier
     * @param buttonID the button's number on that device
     */
    default void buttonDown(int deviceID, int buttonID) {}

    /**
     * A button was released.
     *
     * @param deviceID the device's identifier
     * @param buttonID the button's number on that device
     */
    default void buttonUp(int deviceID, int buttonID) {}

    /**
     * An axis moved from {@code lastValue} to {@code value}.
     *
     * @param deviceID the device's identifier
     * @param axisID the axis's number on that device
     * @param value the new value
     * @param lastValue the value before
     */
    default void axisMoved(int deviceID, int axisID, float value, float lastValue) {}
}
