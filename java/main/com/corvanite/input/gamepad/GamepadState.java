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
 * <p>{@link #isPressed} shows where a button is, not how it got there: a
 * button pressed and released within one frame does not show as pressed.
 * {@link #pressedThisFrame} and {@link #releasedThisFrame} show what happened
 * since the frame began ({@link Gamepads#startFrame()}), so such a short press
 * still counts where the platform reports it (HID and evdev queue every
 * change; XInput is polled and sees only what is held at each
 * {@code processEvents}).
 *
 * <p>Axis values follow the platform's conventions, listed in the package
 * overview: for example a stick pushed up reads positive on Windows and
 * negative on macOS and Linux.
 */
public final class GamepadState {
    private final int deviceID;
    private final boolean[] buttons;
    private final boolean[] pressedInFrame;
    private final boolean[] releasedInFrame;
    private final float[] axes;
    private boolean attached = true;

    GamepadState(int deviceID, int numButtons, int numAxes) {
        this.deviceID = deviceID;
        this.buttons = new boolean[numButtons];
        this.pressedInFrame = new boolean[numButtons];
        this.releasedInFrame = new boolean[numButtons];
        this.axes = new float[numAxes];
    }

    /**
     * The device's identifier, as the listener methods carry it.
     *
     * @return the identifier, unique for this attachment
     */
    public int deviceID() {
        return deviceID;
    }

    /**
     * Number of buttons, numbered from 0.
     *
     * @return the button count, 0 or more
     */
    public int numButtons() {
        return buttons.length;
    }

    /**
     * Number of axes, numbered from 0.
     *
     * @return the axis count, 0 or more
     */
    public int numAxes() {
        return axes.length;
    }

    /**
     * Whether the button is held now.
     *
     * @param buttonID the button's number
     * @return true while it is held
     * @throws IndexOutOfBoundsException unless 0 &lt;= buttonID &lt; {@link #numButtons()}
     */
    public boolean isPressed(int buttonID) {
        return buttons[buttonID];
    }

    /**
     * Whether the button went down since the frame began: true for a press in
     * this frame even when the button was released again within it.
     *
     * @param buttonID the button's number
     * @return true when a press arrived since the last {@link Gamepads#startFrame()}
     * @throws IndexOutOfBoundsException unless 0 &lt;= buttonID &lt; {@link #numButtons()}
     */
    public boolean pressedThisFrame(int buttonID) {
        return pressedInFrame[buttonID];
    }

    /**
     * Whether the button went up since the frame began.
     *
     * @param buttonID the button's number
     * @return true when a release arrived since the last {@link Gamepads#startFrame()}
     * @throws IndexOutOfBoundsException unless 0 &lt;= buttonID &lt; {@link #numButtons()}
     */
    public boolean releasedThisFrame(int buttonID) {
        return releasedInFrame[buttonID];
    }

    /**
     * The axis's latest value; 0 until the axis first reports one. An axis
     * resting away from 0 (a HID or evdev trigger at -1) reports as the
     * library's contract sets ({@code api/Gamepad.h}), so this is the real
     * value from the first frame on.
     *
     * @param axisID the axis's number
     * @return the value, normalised as the package overview describes
     * @throws IndexOutOfBoundsException unless 0 &lt;= axisID &lt; {@link #numAxes()}
     */
    public float axis(int axisID) {
        return axes[axisID];
    }

    /**
     * False once the device has been removed; the last known values stay as
     * they were, for an application that still holds this object.
     *
     * @return whether the device is still attached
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
            (pressed ? pressedInFrame : releasedInFrame)[buttonID] = true;
        }
    }

    void startFrame() {
        Arrays.fill(pressedInFrame, false);
        Arrays.fill(releasedInFrame, false);
    }

    /** Takes over the held buttons and axis values of {@code other}, the same device seen elsewhere. */
    void copyControls(GamepadState other) {
        System.arraycopy(other.buttons, 0, buttons, 0, Math.min(buttons.length, other.buttons.length));
        System.arraycopy(other.axes, 0, axes, 0, Math.min(axes.length, other.axes.length));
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
