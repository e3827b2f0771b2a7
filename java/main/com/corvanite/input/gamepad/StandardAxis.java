package com.corvanite.input.gamepad;

/**
 * The axes of the standard gamepad layout, with one convention on every
 * platform: sticks in [-1, 1] with x growing to the right and y growing
 * downwards, triggers in [0, 1] resting at 0.
 */
public enum StandardAxis {
    /** The left stick, -1 left to 1 right. */
    LEFT_X("leftx", false),
    /** The left stick, -1 up to 1 down. */
    LEFT_Y("lefty", false),
    /** The right stick, -1 left to 1 right. */
    RIGHT_X("rightx", false),
    /** The right stick, -1 up to 1 down. */
    RIGHT_Y("righty", false),
    /** The left trigger, 0 released to 1 pulled fully. */
    LEFT_TRIGGER("lefttrigger", true),
    /** The right trigger, 0 released to 1 pulled fully. */
    RIGHT_TRIGGER("righttrigger", true);

    static final StandardAxis[] ALL = values();

    /** The name this axis has in mapping lines. */
    final String key;
    private final boolean trigger;

    StandardAxis(String key, boolean trigger) {
        this.key = key;
        this.trigger = trigger;
    }

    /**
     * Tells a trigger from a stick axis.
     *
     * @return true for the triggers, whose range is [0, 1]; false for the stick axes, [-1, 1]
     */
    public boolean isTrigger() {
        return trigger;
    }

    /**
     * The lowest value, which a trigger also rests at.
     *
     * @return -1 for a stick axis, 0 for a trigger
     */
    public float min() {
        return trigger ? 0f : -1f;
    }

    static StandardAxis forKey(String key) {
        for (StandardAxis axis : ALL) {
            if (axis.key.equals(key)) {
                return axis;
            }
        }
        return null;
    }
}
