package com.corvanite.input.gamepad;

/**
 * XInput: every pad has the same 14 buttons, coded by their wButtons mask,
 * and 6 axes, coded 0 to 5. The fixed layout needs no mapping line; lines
 * for XInput pads all carry the GUID "xinput".
 */
final class XInputLayout extends PlatformLayout {
    static final XInputLayout INSTANCE = new XInputLayout();

    static final int DPAD_UP = 0x0001, DPAD_DOWN = 0x0002, DPAD_LEFT = 0x0004, DPAD_RIGHT = 0x0008;
    static final int START = 0x0010, BACK = 0x0020, LEFT_THUMB = 0x0040, RIGHT_THUMB = 0x0080;
    static final int LEFT_SHOULDER = 0x0100, RIGHT_SHOULDER = 0x0200;
    static final int A = 0x1000, B = 0x2000, X = 0x4000, Y = 0x8000;

    /** The button codes in the order of the backend's button numbers (the wButtons bits, reserved ones left out). */
    static final int[] BUTTONS = {
        DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT, START, BACK, LEFT_THUMB, RIGHT_THUMB,
        LEFT_SHOULDER, RIGHT_SHOULDER, A, B, X, Y};

    /** The axis codes, which are the backend's axis numbers; sticks report y up, triggers [0, 1]. */
    static final int LEFT_X = 0, LEFT_Y = 1, RIGHT_X = 2, RIGHT_Y = 3, LEFT_TRIGGER = 4, RIGHT_TRIGGER = 5;

    // In the order of our standard buttons; XInput has no guide button.
    private static final int[] STANDARD_BUTTONS = {
        A, B, X, Y, LEFT_SHOULDER, RIGHT_SHOULDER, BACK, START, UNKNOWN, LEFT_THUMB, RIGHT_THUMB,
        DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT};

    // The other library's XInput numbering: its button N has code LINE_BUTTONS[N]; its axis N is
    // our axis with code LINE_AXES[N], brought to its convention (y down, triggers in [-1, 1]);
    // its hat 0 is the d-pad.
    private static final int[] LINE_BUTTONS = {
        A, B, X, Y, LEFT_SHOULDER, RIGHT_SHOULDER, BACK, START, LEFT_THUMB, RIGHT_THUMB, UNKNOWN};
    private static final int[] LINE_AXES = {LEFT_X, LEFT_Y, LEFT_TRIGGER, RIGHT_X, RIGHT_Y, RIGHT_TRIGGER};
    private static final float[] LINE_SCALE = {1, -1, 2, 1, -1, 2};
    private static final float[] LINE_OFFSET = {0, 0, -1, 0, 0, -1};
    private static final int[] LINE_HAT = {DPAD_UP, DPAD_RIGHT, DPAD_DOWN, DPAD_LEFT};

    private XInputLayout() {}

    @Override
    String platform() {
        return MappingLine.WINDOWS;
    }

    @Override
    String lineGuid(String guid) {
        return GamepadGuid.XINPUT;
    }

    @Override
    Mapping builtIn(int[] buttons, int[] axes) {
        Mapping.Builder b = new Mapping.Builder(buttons.length, axes.length);
        for (StandardButton button : StandardButton.ALL) {
            b.buttonToButton(find(buttons, STANDARD_BUTTONS[button.ordinal()]), button);
        }
        // Sticks report y up; triggers are already [0, 1].
        b.axisToAxis(find(axes, LEFT_X), 1, 0, -1, 1, StandardAxis.LEFT_X, -1, 1);
        b.axisToAxis(find(axes, LEFT_Y), 1, 0, 1, -1, StandardAxis.LEFT_Y, -1, 1);
        b.axisToAxis(find(axes, RIGHT_X), 1, 0, -1, 1, StandardAxis.RIGHT_X, -1, 1);
        b.axisToAxis(find(axes, RIGHT_Y), 1, 0, 1, -1, StandardAxis.RIGHT_Y, -1, 1);
        b.axisToAxis(find(axes, LEFT_TRIGGER), 1, 0, 0, 1, StandardAxis.LEFT_TRIGGER, 0, 1);
        b.axisToAxis(find(axes, RIGHT_TRIGGER), 1, 0, 0, 1, StandardAxis.RIGHT_TRIGGER, 0, 1);
        return b.build("XInput layout");
    }

    @Override
    Numbering numbering(int[] buttons, int[] axes) {
        return new Numbering(findAll(buttons, LINE_BUTTONS), findAll(axes, LINE_AXES), LINE_SCALE, LINE_OFFSET,
                new int[][] {findAll(buttons, LINE_HAT)}, false);
    }

    private static int[] findAll(int[] codes, int[] wanted) {
        int[] found = new int[wanted.length];
        for (int i = 0; i < wanted.length; i++) {
            found[i] = find(codes, wanted[i]);
        }
        return found;
    }
}
