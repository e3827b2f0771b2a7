package com.corvanite.input.gamepad;

/**
 * One controller in the standard layout: named buttons and axes that mean the
 * same on every platform and controller (see {@link StandardButton} and
 * {@link StandardAxis} for the conventions), next to its raw view in
 * {@link GamepadState}. Kept up to date by {@link StandardGamepads}.
 *
 * <p>A controller without a mapping ({@link #isMapped()} false) reads as
 * released and centred here; its raw view works as always.
 *
 * <h2>Per frame</h2>
 * {@link #pressedThisFrame} and {@link #releasedThisFrame} tell whether a
 * button went down or up since the frame began, even when it went back
 * within the frame. As with {@link Gamepads}, the application marks where a
 * frame begins by calling {@link StandardGamepads#startFrame()} (or
 * {@link #startFrame()} for one pad) right before {@code processEvents}:
 *
 * <pre>{@code
 * pads.startFrame();
 * NativeGamepad.processEvents();
 * for (StandardGamepad pad : pads.devices()) {
 *     if (pad.pressedThisFrame(StandardButton.SOUTH)) { jump(); }
 * }
 * }</pre>
 *
 * <p>Thread: like {@link GamepadState}, read it on the thread that drives
 * {@link NativeGamepad}.
 */
public final class StandardGamepad {
    private final int deviceID;
    private final String name;
    private final GamepadIdentity identity;
    private final Mapping mapping;
    private final StandardGamepads owner;
    // Per binding: what it gives now.
    private final float[] contribution;
    private final boolean[] active;
    private final float[] axes = new float[StandardAxis.ALL.length];
    private int held, pressedInFrame, releasedInFrame;
    private boolean attached = true;

    StandardGamepad(int deviceID, String name, GamepadIdentity identity, Mapping mapping, StandardGamepads owner) {
        this.deviceID = deviceID;
        this.name = name;
        this.identity = identity;
        this.mapping = mapping;
        this.owner = owner;
        int bindings = mapping == null ? 0 : mapping.count;
        this.contribution = new float[bindings];
        this.active = new boolean[bindings];
    }

    /**
     * The device's identifier.
     *
     * @return the identifier, as {@link GamepadListener} and {@link GamepadState} carry it
     */
    public int deviceID() {
        return deviceID;
    }

    /**
     * The name the platform gives the device.
     *
     * @return the name; empty when it gives none
     */
    public String name() {
        return name;
    }

    /**
     * Who this controller is, across a re-plug.
     *
     * @return its GUID and position among identical controllers
     */
    public GamepadIdentity identity() {
        return identity;
    }

    /**
     * Whether the standard view means anything for this device.
     *
     * @return true when a built-in layout or a mapping line gives it the standard layout
     */
    public boolean isMapped() {
        return mapping != null;
    }

    /**
     * Where the mapping came from, for a person.
     *
     * @return "XInput layout", "kernel gamepad layout" or the mapping line; empty when unmapped
     */
    public String mappingSource() {
        return mapping == null ? "" : mapping.description;
    }

    /**
     * Whether the device is still attached; the last state stays readable after its removal.
     *
     * @return false once the device has been removed
     */
    public boolean isAttached() {
        return attached;
    }

    /**
     * Whether the device has a button in the standard layout: XInput pads have
     * no guide button, and a mapping line binds only what it names.
     *
     * @param button the button
     * @return true when the mapping gives the button a control of the device; false when unmapped
     */
    public boolean has(StandardButton button) {
        return mapping != null && mapping.ofButton[button.ordinal()].length > 0;
    }

    /**
     * Whether the device has an axis in the standard layout.
     *
     * @param axis the axis
     * @return true when the mapping gives the axis a control of the device; false when unmapped
     */
    public boolean has(StandardAxis axis) {
        return mapping != null && mapping.ofAxis[axis.ordinal()].length > 0;
    }

    /**
     * Whether a button is held now.
     *
     * @param button the button
     * @return true while it is held
     */
    public boolean isPressed(StandardButton button) {
        return (held & bit(button)) != 0;
    }

    /**
     * An axis now.
     *
     * @param axis the axis
     * @return a stick axis in [-1, 1] (y down), a trigger in [0, 1]
     */
    public float axis(StandardAxis axis) {
        return axes[axis.ordinal()];
    }

    /**
     * Whether a button went down since the last {@link #startFrame()}, even if it is up again.
     *
     * @param button the button
     * @return true when it went down in this frame
     */
    public boolean pressedThisFrame(StandardButton button) {
        return (pressedInFrame & bit(button)) != 0;
    }

    /**
     * Whether a button went up since the last {@link #startFrame()}, even if it is down again.
     *
     * @param button the button
     * @return true when it went up in this frame
     */
    public boolean releasedThisFrame(StandardButton button) {
        return (releasedInFrame & bit(button)) != 0;
    }

    /** Begins a frame for this pad: the this-frame answers forget what came before. */
    public void startFrame() {
        pressedInFrame = 0;
        releasedInFrame = 0;
    }

    @Override
    public String toString() {
        StringBuilder text = new StringBuilder("StandardGamepad[device ").append(deviceID)
                .append(" \"").append(name).append("\" ").append(identity);
        if (!attached) {
            text.append(", removed");
        }
        if (mapping == null) {
            return text.append(", unmapped]").toString();
        }
        text.append(", pressed [");
        String separator = "";
        for (StandardButton button : StandardButton.ALL) {
            if (isPressed(button)) {
                text.append(separator).append(button);
                separator = ", ";
            }
        }
        text.append("]");
        for (StandardAxis axis : StandardAxis.ALL) {
            text.append(", ").append(axis).append(' ').append(axes[axis.ordinal()]);
        }
        return text.append(']').toString();
    }

    private static int bit(StandardButton button) {
        return 1 << button.ordinal();
    }

    // Raw changes from StandardGamepads; indexes the mapping does not know are ignored.

    void rawButton(int buttonID, boolean pressed) {
        if (mapping == null || buttonID < 0 || buttonID >= mapping.ofRawButton.length) {
            return;
        }
        int[] bindings = mapping.ofRawButton[buttonID];
        for (int i = 0; i < bindings.length; i++) {
            int b = bindings[i];
            if (mapping.toAxis[b]) {
                contribution[b] = pressed ? mapping.outTo[b] : 0f;
                refreshAxis(mapping.target[b]);
            } else {
                active[b] = pressed;
                refreshButton(mapping.target[b]);
            }
        }
    }

    void rawAxis(int axisID, float value) {
        if (mapping == null || axisID < 0 || axisID >= mapping.ofRawAxis.length) {
            return;
        }
        int[] bindings = mapping.ofRawAxis[axisID];
        for (int i = 0; i < bindings.length; i++) {
            int b = bindings[i];
            float x = mapping.scale[b] * value + mapping.offset[b];
            float t = (x - mapping.inFrom[b]) / (mapping.inTo[b] - mapping.inFrom[b]);
            t = t < 0f ? 0f : t > 1f ? 1f : t;
            if (mapping.toAxis[b]) {
                contribution[b] = mapping.outFrom[b] + t * (mapping.outTo[b] - mapping.outFrom[b]);
                refreshAxis(mapping.target[b]);
            } else {
                active[b] = t > 0.5f;
                refreshButton(mapping.target[b]);
            }
        }
    }

    void detach() {
        attached = false;
    }

    private void refreshButton(int index) {
        int[] bindings = mapping.ofButton[index];
        boolean down = false;
        for (int i = 0; i < bindings.length && !down; i++) {
            down = active[bindings[i]];
        }
        int bit = 1 << index;
        if (down == ((held & bit) != 0)) {
            return;
        }
        if (down) {
            held |= bit;
            pressedInFrame |= bit;
        } else {
            held &= ~bit;
            releasedInFrame |= bit;
        }
        owner.buttonChanged(this, StandardButton.ALL[index], down);
    }

    private void refreshAxis(int index) {
        int[] bindings = mapping.ofAxis[index];
        float sum = 0f;
        for (int i = 0; i < bindings.length; i++) {
            sum += contribution[bindings[i]];
        }
        StandardAxis axis = StandardAxis.ALL[index];
        float value = sum < axis.min() ? axis.min() : sum > 1f ? 1f : sum;
        float last = axes[index];
        if (value != last) {
            axes[index] = value;
            owner.axisChanged(this, axis, value, last);
        }
    }
}
