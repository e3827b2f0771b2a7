package com.corvanite.input.gamepad;

import java.util.Arrays;

/**
 * The current state of one attached controller, kept up to date by
 * {@link Gamepads}: for applications that look at the controls once per frame
 * instead of reacting to each notification.
 *
 * <p>Thread: read it on the thread that drives {@link NativeGamepad}, between
 * its native calls; it is not safe to read from other threads. It changes only
 * inside those calls, so one frame sees one consistent state.
 *
 * <p>Polling shows where the controls are, not how they got there: a button
 * pressed and released within one frame never shows as pressed here. Use a
 * {@link GamepadListener} when every press counts.
 */
public final class GamepadState {
    private final int deviceID;
    private final boolean[] buttons;
    private final float[] axes;
    private boolean attached = true;

    GamepadState(int deviceID, int numButtons, int numAxes) {
        this.deviceID = deviceID;
        this.buttons = new boolean[numButtons];
        this.axes = new float[numAxes];
    }

    /** The device's identifier, as the listener methods carry it. */
    public int deviceID() {
        return deviceID;
    }

    /** Number of buttons, numbered from 0. */
    public int numButtons() {
        return buttons.length;
    }

    /** Number of axes, numbered from 0. */
    public int numAxes() {
        return axes.length;
    }

    /**
     * Whether the button is held now.
     *
     * @throws IndexOutOfBoundsException unless 0 &lt;= buttonID &lt; {@link #numButtons()}
     */
    public boolean isPressed(int buttonID) {
        return buttons[buttonID];
    }

    /**
     * The axis's latest value; 0 until the axis first reports one.
     *
     * @throws IndexOutOfBoundsException unless 0 &lt;= axisID &lt; {@link #numAxes()}
     */
    public float axis(int axisID) {
        return axes[axisID];
    }

    /**
     * False once the device has been removed; the last known values stay as
     * they were, for an application that still holds this object.
     */
    public boolean isAttached() {
        return attached;
    }

    @Override
    public String toString() {
        return "GamepadState[device " + deviceID + (attached ? "" : ", removed")
                + ", buttons " + Arrays.toString(buttons) + ", axes " + Arrays.toString(axes) + "]";
    }

    // Updates from Gamepads; an index the device does not have is ignored,
    // since throwing here would stop the library's delivery.

    void setButton(int buttonID, boolean pressed) {
        if (buttonID >= 0 && buttonID < buttons.length) {
            buttons[buttonID] = pressed;
        }
    }

    void setAxis(int axisID, float value) {
        if (axisID >= 0 && axisID < axes.length) {
            axes[axisID] = value;
        }
    }

    void detach() {
        attached = false;
    }
}
