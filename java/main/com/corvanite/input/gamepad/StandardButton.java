package com.corvanite.input.gamepad;

/**
 * The buttons of the standard gamepad layout, named by position so that they
 * mean the same on every controller: {@link #SOUTH} is the bottom face button
 * (A on an Xbox-style pad, cross on others), {@link #EAST} the right one, and
 * so on. The d-pad is always four buttons, whether the controller reports
 * buttons, a hat switch or axes for it.
 */
public enum StandardButton {
    SOUTH("a"),
    EAST("b"),
    WEST("x"),
    NORTH("y"),
    LEFT_SHOULDER("leftshoulder"),
    RIGHT_SHOULDER("rightshoulder"),
    BACK("back"),
    START("start"),
    GUIDE("guide"),
    LEFT_STICK("leftstick"),
    RIGHT_STICK("rightstick"),
    DPAD_UP("dpup"),
    DPAD_DOWN("dpdown"),
    DPAD_LEFT("dpleft"),
    DPAD_RIGHT("dpright");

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
