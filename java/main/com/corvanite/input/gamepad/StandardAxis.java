package com.corvanite.input.gamepad;

/**
 * The axes of the standard gamepad layout, with one convention on every
 * platform: sticks in [-1, 1] with x growing to the right and y growing
 * downwards, triggers in [0, 1] resting at 0.
 */
public enum StandardAxis {
    LEFT_X("leftx", false),
    LEFT_Y("lefty", false),
    RIGHT_X("rightx", false),
    RIGHT_Y("righty", false),
    LEFT_TRIGGER("lefttrigger", true),
    RIGHT_TRIGGER("righttrigger", true);

    static final StandardAxis[] ALL = values();

    /** The name this axis has in mapping lines. */
    final String key;
    private final boolean trigger;

    StandardAxis(String key, boolean trigger) {
        this.key = key;
        this.trigger = trigger;
    }

    /** True for the triggers, whose range is [0, 1]; false for the stick axes, [-1, 1]. */
    public boolean isTrigger() {
        return trigger;
    }

    /** The lowest value: -1 for a stick axis, 0 for a trigger. */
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
