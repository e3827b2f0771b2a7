package com.corvanite.input.gamepad;

/**
 * Hears a controller in the standard layout, once registered with
 * {@link StandardGamepads#addListener}. Called like a {@link GamepadListener},
 * on the thread that drives {@link NativeGamepad}, inside its native calls.
 * All methods do nothing by default.
 *
 * <p>Every attached controller is announced, mapped or not; button and axis
 * events come only for the mapped ones ({@link StandardGamepad#isMapped()}),
 * and only when a standard control changes. The pad passed is the same object
 * from attachment to removal and already shows the change.
 */
public interface StandardGamepadListener {
    /**
     * A controller was attached; see {@link StandardGamepad#isMapped()} for
     * whether it has the standard layout.
     *
     * @param pad the controller
     */
    default void deviceAttached(StandardGamepad pad) {}

    /**
     * A controller was removed.
     *
     * @param pad the controller, which keeps its last state readable (see {@link StandardGamepad#isAttached()})
     */
    default void deviceRemoved(StandardGamepad pad) {}

    /**
     * A standard button was pressed.
     *
     * @param pad the controller
     * @param button the button
     */
    default void buttonDown(StandardGamepad pad, StandardButton button) {}

    /**
     * A standard button was released.
     *
     * @param pad the controller
     * @param button the button
     */
    default void buttonUp(StandardGamepad pad, StandardButton button) {}

    /**
     * A standard axis changed from {@code lastValue} to {@code value}.
     *
     * @param pad the controller
     * @param axis the axis
     * @param value its new value, in the range of {@link StandardAxis}
     * @param lastValue its value before
     */
    default void axisMoved(StandardGamepad pad, StandardAxis axis, float value, float lastValue) {}
}
