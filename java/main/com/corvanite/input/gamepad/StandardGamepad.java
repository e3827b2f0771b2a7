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
 * <h2>Dead zones</h2>
 * A stick at rest rarely reports exactly its centre, nor a released trigger
 * exactly 0. {@link #axis} therefore reads each stick through a radial dead
 * zone and each trigger through a threshold: inside it the value is exactly
 * 0, and outside it the rest of the travel is stretched so that full
 * deflection still reads 1. The defaults are XInput's documented ones (left
 * stick {@value #DEFAULT_LEFT_STICK_DEAD_ZONE}, that is 7849 of 32767, right
 * stick 8689 of 32767, triggers 30 of 255) on every platform; change them
 * with {@link #setDeadZone} (or {@link StandardGamepads#setDeadZone} for
 * every pad). {@link #axisWithoutDeadZone} reads the value before it, and
 * the listeners hear the values after it.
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
    /** The left stick's default dead zone: 7849 of 32767, XInput's documented value. */
    public static final float DEFAULT_LEFT_STICK_DEAD_ZONE = 7849f / 32767f;
    /** The right stick's default dead zone: 8689 of 32767, XInput's documented value. */
    public static final float DEFAULT_RIGHT_STICK_DEAD_ZONE = 8689f / 32767f;
    /** The triggers' default threshold: 30 of 255, XInput's documented value. */
    public static final float DEFAULT_TRIGGER_THRESHOLD = 30f / 255f;

    // Half a step of a 16-bit axis, in the units of a half axis.
    private static final float HALF_EDGE = 1f / 32768f;

    private final int deviceID;
    private final String name;
    private final GamepadIdentity identity;
    private final Mapping mapping;
    private final StandardGamepads owner;
    // Per binding: what it gives now.
    private final float[] contribution;
    private final boolean[] active;
    // Mapped values, then after the dead zones; dead zones by axis (both axes of a stick hold its own).
    private final float[] mapped = new float[StandardAxis.ALL.length];
    private final float[] axes = new float[StandardAxis.ALL.length];
    private final float[] deadZones = defaultDeadZones();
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
     * The name of the mapping, as the format's readers show it.
     *
     * @return the mapping line's name, or the device's name for a built-in
     *     layout (and for a line named "*"); empty when unmapped
     */
    public String mappingName() {
        return mapping == null ? "" : mapping.name == null ? name : mapping.name;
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
     * An axis now, after its dead zone: exactly 0 for a stick at rest.
     *
     * @param axis the axis
     * @return a stick axis in [-1, 1] (y down), a trigger in [0, 1]
     */
    public float axis(StandardAxis axis) {
        return axes[axis.ordinal()];
    }

    /**
     * An axis now as the mapping gives it, before the dead zone.
     *
     * @param axis the axis
     * @return a stick axis in [-1, 1] (y down), a trigger in [0, 1]
     */
    public float axisWithoutDeadZone(StandardAxis axis) {
        return mapped[axis.ordinal()];
    }

    /**
     * The dead zone that {@link #axis} reads an axis through.
     *
     * @param axis a stick axis for its stick's radial dead zone, a trigger for its threshold
     * @return the dead zone, as a fraction of full deflection
     */
    public float deadZone(StandardAxis axis) {
        return deadZones[axis.ordinal()];
    }

    /**
     * Sets a dead zone: for a stick axis the radial dead zone of its whole
     * stick (both of its axes), for a trigger its threshold. {@link #axis}
     * reads 0 inside it and stretches the rest of the travel onto the whole
     * range; 0 turns it off. Listeners hear the axes that change by it.
     *
     * @param axis which stick or trigger
     * @param deadZone the dead zone as a fraction of full deflection, in [0, 1)
     * @throws IllegalArgumentException if {@code deadZone} is outside [0, 1)
     */
    public void setDeadZone(StandardAxis axis, float deadZone) {
        checkDeadZone(deadZone);
        int index = axis.ordinal();
        deadZones[index] = deadZone;
        if (!axis.isTrigger()) {
            deadZones[partner(index)] = deadZone;
        }
        if (mapping != null) {
            filter(index);
        }
    }

    static void checkDeadZone(float deadZone) {
        if (!(deadZone >= 0f && deadZone < 1f)) {
            throw new IllegalArgumentException("a dead zone is in [0, 1), not " + deadZone);
        }
    }

    static float[] defaultDeadZones() {
        float[] zones = new float[StandardAxis.ALL.length];
        zones[StandardAxis.LEFT_X.ordinal()] = DEFAULT_LEFT_STICK_DEAD_ZONE;
        zones[StandardAxis.LEFT_Y.ordinal()] = DEFAULT_LEFT_STICK_DEAD_ZONE;
        zones[StandardAxis.RIGHT_X.ordinal()] = DEFAULT_RIGHT_STICK_DEAD_ZONE;
        zones[StandardAxis.RIGHT_Y.ordinal()] = DEFAULT_RIGHT_STICK_DEAD_ZONE;
        zones[StandardAxis.LEFT_TRIGGER.ordinal()] = DEFAULT_TRIGGER_THRESHOLD;
        zones[StandardAxis.RIGHT_TRIGGER.ordinal()] = DEFAULT_TRIGGER_THRESHOLD;
        return zones;
    }

    void setDeadZones(float[] zones) {
        System.arraycopy(zones, 0, deadZones, 0, deadZones.length);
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

    /**
     * Whether this pad can rumble (see {@link NativeGamepad#canRumble}).
     *
     * @return false also once it has been removed
     */
    public boolean canRumble() {
        return attached && Rumble.canRumble(deviceID);
    }

    /**
     * Runs this pad's motors, replacing whatever it was told before (see
     * {@link NativeGamepad#rumble} for how and when a rumble ends).
     *
     * @param low the low-frequency (heavy) motor's intensity in [0, 1], clamped
     * @param high the high-frequency (light) motor's intensity in [0, 1], clamped
     * @param durationMillis how long, in milliseconds; 0 stops the motors
     * @return true when the pad took the request; false when it cannot rumble or is gone
     * @throws IllegalArgumentException when an intensity is NaN or the duration is negative
     * @throws IllegalStateException when called from another thread than the one that drives {@link NativeGamepad}
     */
    public boolean rumble(float low, float high, int durationMillis) {
        if (!attached) {
            // Misuse is refused all the same.
            Rumble.strength(low, "low");
            Rumble.strength(high, "high");
            Rumble.checkDuration(durationMillis);
            return false;
        }
        return Rumble.rumble(deviceID, low, high, durationMillis);
    }

    /** Stops this pad's motors; does nothing when it cannot rumble or is gone. */
    public void stopRumble() {
        if (attached) {
            Rumble.stop(deviceID);
        }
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
            byte mode = mapping.mode[b];
            // The other half of a half-axis source gives nothing at all. The
            // middle belongs to both halves: a range's middle value may lie a
            // hair off 0 here (an even range has none), so that hair counts as it.
            boolean outside = mode == Mapping.HALF && (t < -HALF_EDGE || t > 1f + HALF_EDGE);
            t = t < 0f ? 0f : t > 1f ? 1f : t;
            if (mapping.toAxis[b]) {
                if (outside) {
                    contribution[b] = 0f;
                } else if (mode == Mapping.DIGITAL) {
                    contribution[b] = t > 0.5f ? mapping.outTo[b] : 0f;
                } else {
                    contribution[b] = mapping.outFrom[b] + t * (mapping.outTo[b] - mapping.outFrom[b]);
                }
                refreshAxis(mapping.target[b]);
            } else {
                active[b] = !outside && t > 0.5f;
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
        float first = 0f;
        for (int i = 0; i < bindings.length && first == 0f; i++) {
            first = contribution[bindings[i]];
        }
        StandardAxis axis = StandardAxis.ALL[index];
        float value = first < axis.min() ? axis.min() : first > 1f ? 1f : first;
        if (value != mapped[index]) {
            mapped[index] = value;
            filter(index);
        }
    }

    // The other axis of the same stick: LEFT_X with LEFT_Y, RIGHT_X with RIGHT_Y.
    private static int partner(int index) {
        return index ^ 1;
    }

    /** Brings the value after the dead zone up to date for an axis (and its stick's other axis). */
    private void filter(int index) {
        StandardAxis axis = StandardAxis.ALL[index];
        float zone = deadZones[index];
        if (axis.isTrigger()) {
            float v = mapped[index];
            publish(index, v <= zone ? 0f : Math.min(1f, (v - zone) / (1f - zone)));
            return;
        }
        int x = index & ~1;
        int y = x + 1;
        float vx = mapped[x];
        float vy = mapped[y];
        float magnitude = (float) Math.sqrt(vx * vx + vy * vy);
        if (magnitude <= zone) {
            publish(x, 0f);
            publish(y, 0f);
            return;
        }
        // Stretch what is left of the radius onto the whole of it; a corner of a square stick stays at its corner.
        float stretch = (magnitude - zone) / (1f - zone) / magnitude;
        publish(x, clampStick(vx * stretch));
        publish(y, clampStick(vy * stretch));
    }

    private static float clampStick(float v) {
        return v < -1f ? -1f : v > 1f ? 1f : v;
    }

    private void publish(int index, float value) {
        float last = axes[index];
        if (value != last) {
            axes[index] = value;
            owner.axisChanged(this, StandardAxis.ALL[index], value, last);
        }
    }
}
