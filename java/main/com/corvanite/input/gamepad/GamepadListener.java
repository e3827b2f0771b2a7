package com.corvanite.input.gamepad;

/**
 * Receives the notifications of the native library. Every method is called on
 * the thread that drives {@link NativeGamepad}, inside one of its native calls
 * (on macOS a removal also arrives from that thread's run loop).
 * All methods do nothing by default, so a listener overrides only what it needs.
 */
public interface GamepadListener {
    /** A controller was attached; buttons and axes are numbered from 0. */
    default void deviceAttached(int deviceID, int numButtons, int numAxes) {}

    /** A controller was removed; its identifier is never handed out again. */
    default void deviceRemoved(int deviceID) {}

    default void buttonDown(int deviceID, int buttonID) {}

    default void buttonUp(int deviceID, int buttonID) {}

    /** An axis moved from {@code lastValue} to {@code value}. */
    default void axisMoved(int deviceID, int axisID, float value, float lastValue) {}
}
