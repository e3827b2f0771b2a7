package com.corvanite.input.gamepad;

/**
 * The buttons of the standard gamepad layout, named by position so that they
 * mean the same on every controller: {@link #SOUTH} is the bottom face button
 * (A on an Xbox-style pad, cross on others), {@link #EAST} the right one, and
 * so on. The d-pad is always four buttons, whether the controller reports
 * buttons, a hat switch or axes for it.
 *
 * <p>{@link #A}, {@link #B}, {@link #X} and {@link #Y} name the face buttons
 * by the labels an Xbox-style pad prints on them, by position: on a pad
 * labelled otherwise, {@code A} is still the bottom one.
 */
public enum StandardButton {
    /** The bottom face button. */
    SOUTH("a"),
    /** The right face button. */
    EAST("b"),
    /** The left face button. */
    WEST("x"),
    /** The top face button. */
    NORTH("y"),
    /** The left shoulder button (the bumper above the left trigger). */
    LEFT_SHOULDER("leftshoulder"),
    /** The right shoulder button. */
    RIGHT_SHOULDER("rightshoulder"),
    /** The button left of the centre (back, select, view or share). */
    BACK("back"),
    /** The button right of the centre (start, menu or options). */
    START("start"),
    /** The button in the centre that stands for the maker or the system. */
    GUIDE("guide"),
    /** The left stick pressed down. */
    LEFT_STICK("leftstick"),
    /** The right stick pressed down. */
    RIGHT_STICK("rightstick"),
    /** The d-pad pushed up. */
    DPAD_UP("dpup"),
    /** The d-pad pushed down. */
    DPAD_DOWN("dpdown"),
    /** The d-pad pushed left. */
    DPAD_LEFT("dpleft"),
    /** The d-pad pushed right. */
    DPAD_RIGHT("dpright");

    /** The bottom face button, labelled A on an Xbox-style pad: the same constant as {@link #SOUTH}. */
    public static final StandardButton A = SOUTH;
    /** The right face button, labelled B on an Xbox-style pad: the same constant as {@link #EAST}. */
    public static final StandardButton B = EAST;
    /** The left face button, labelled X on an Xbox-style pad: the same constant as {@link #WEST}. */
    public static final StandardButton X = WEST;
    /** The top face button, labelled Y on an Xbox-style pad: the same constant as {@link #NORTH}. */
    public static final StandardButton Y = NORTH;

    // values() copies its array on every call; events index this one instead.
    static final StandardButton[] ALL = values();

    /** The name this button has in mapping lines. */
    final String key;

    StandardButton(String key) {
        this.key = key;
    }

    static StandardButton forKey(String key) {
        for (StandardButton button : ALL) {
            if (button.key.equals(key)) {
                return button;
            }
        }
        return null;
    }
}
