package com.corvanite.input.gamepad;

/**
 * evdev: a button is coded by its key code, an axis by its ABS code, with
 * {@link DeviceInfo#HAT} on the halves of a hat the backend reads as digital.
 * A driver that follows the kernel's gamepad layout needs no mapping line.
 */
final class EvdevLayout extends PlatformLayout {
    static final EvdevLayout INSTANCE = new EvdevLayout();

    // The kernel's gamepad key codes, in the order of our standard buttons, for
    // drivers that send the face buttons by position as the kernel's gamepad
    // layout says (BTN_NORTH = BTN_X = 0x133 the top one, BTN_WEST = BTN_Y =
    // 0x134 the left one).
    private static final int[] KERNEL_BUTTONS = {
        0x130, 0x131, 0x134, 0x133, 0x136, 0x137, 0x13a, 0x13b, 0x13c, 0x13d, 0x13e,
        0x220, 0x221, 0x222, 0x223};
    // Pads with an Xbox 360 layout (xpad and the pads it drives) send the
    // buttons labelled X and Y, the left and the top one, as 0x133 and 0x134.
    private static final int[] LABELLED_BUTTONS = {
        0x130, 0x131, 0x133, 0x134, 0x136, 0x137, 0x13a, 0x13b, 0x13c, 0x13d, 0x13e,
        0x220, 0x221, 0x222, 0x223};
    // Drivers that also report BTN_C and BTN_Z number their buttons in a row
    // from BTN_SOUTH (as the Switch Pro Controller's does): a, b, x, y, the
    // shoulders, the triggers, back, start, the sticks and the guide button.
    private static final int[] ROW_BUTTONS = {
        0x130, 0x131, 0x132, 0x133, 0x134, 0x135, 0x138, 0x139, 0x13c, 0x13a, 0x13b,
        0x220, 0x221, 0x222, 0x223};
    private static final int BTN_C = 0x132, BTN_Z = 0x135, BTN_TL = 0x136, BTN_TR = 0x137;
    private static final int BTN_SOUTH = 0x130, BTN_EAST = 0x131, BTN_TL2 = 0x138, BTN_TR2 = 0x139;
    private static final int ABS_X = 0x00, ABS_Y = 0x01, ABS_Z = 0x02, ABS_RX = 0x03, ABS_RY = 0x04, ABS_RZ = 0x05;
    private static final int ABS_HAT0X = 0x10, ABS_HAT0Y = 0x11;
    private static final int BTN_JOYSTICK = 0x120;

    private EvdevLayout() {}

    @Override
    String platform() {
        return MappingLine.LINUX;
    }

    /** The kernel's gamepad layout, when the driver follows it. */
    @Override
    Mapping builtIn(int[] buttons, int[] axes) {
        if (!followsKernelLayout(buttons, axes)) {
            return null;
        }
        Mapping.Builder b = new Mapping.Builder(buttons.length, axes.length);
        int[] codes = find(buttons, BTN_C) >= 0 && find(buttons, BTN_Z) >= 0 ? ROW_BUTTONS
                : hasXbox360Layout(buttons, axes) ? LABELLED_BUTTONS : KERNEL_BUTTONS;
        for (StandardButton button : StandardButton.ALL) {
            b.buttonToButton(find(buttons, codes[button.ordinal()]), button);
        }
        b.axisToAxis(findAbs(axes, ABS_X), 1, 0, -1, 1, StandardAxis.LEFT_X, -1, 1);
        b.axisToAxis(findAbs(axes, ABS_Y), 1, 0, -1, 1, StandardAxis.LEFT_Y, -1, 1);
        b.axisToAxis(findAbs(axes, ABS_RX), 1, 0, -1, 1, StandardAxis.RIGHT_X, -1, 1);
        b.axisToAxis(findAbs(axes, ABS_RY), 1, 0, -1, 1, StandardAxis.RIGHT_Y, -1, 1);
        if (codes == ROW_BUTTONS) {
            b.buttonToAxis(find(buttons, BTN_TL), StandardAxis.LEFT_TRIGGER, 1);
            b.buttonToAxis(find(buttons, BTN_TR), StandardAxis.RIGHT_TRIGGER, 1);
        } else {
            trigger(b, buttons, axes, ABS_Z, BTN_TL2, StandardAxis.LEFT_TRIGGER);
            trigger(b, buttons, axes, ABS_RZ, BTN_TR2, StandardAxis.RIGHT_TRIGGER);
        }
        // The hat as d-pad, whether or not the backend took it for a digital hat.
        int hatX = findAbs(axes, ABS_HAT0X);
        int hatY = findAbs(axes, ABS_HAT0Y);
        b.axisToButton(hatX, 1, 0, 0, -1, StandardButton.DPAD_LEFT);
        b.axisToButton(hatX, 1, 0, 0, 1, StandardButton.DPAD_RIGHT);
        b.axisToButton(hatY, 1, 0, 0, -1, StandardButton.DPAD_UP);
        b.axisToButton(hatY, 1, 0, 0, 1, StandardButton.DPAD_DOWN);
        return b.build("kernel gamepad layout");
    }

    /**
     * The Xbox 360 layout that xpad gives its pads: analog triggers on ABS_Z
     * and ABS_RZ and no BTN_TL2/BTN_TR2. The drivers that send the face
     * buttons by position (the PlayStation pads' among them) also report the
     * triggers as buttons.
     */
    private static boolean hasXbox360Layout(int[] buttons, int[] axes) {
        return find(buttons, BTN_TL2) < 0 && find(buttons, BTN_TR2) < 0
                && findAbs(axes, ABS_Z) >= 0 && findAbs(axes, ABS_RZ) >= 0;
    }

    /**
     * A driver counts as following the kernel's gamepad layout when it reports
     * the two lower face buttons by their gamepad codes and a left stick:
     * drivers of other joysticks use BTN_TRIGGER and friends, so their ABS_Z
     * need not be a trigger. Pads without a stick need a mapping line.
     */
    static boolean followsKernelLayout(int[] buttons, int[] axes) {
        return find(buttons, BTN_SOUTH) >= 0 && find(buttons, BTN_EAST) >= 0
                && findAbs(axes, ABS_X) >= 0 && findAbs(axes, ABS_Y) >= 0;
    }

    // Analog triggers rest at -1; pads with digital triggers only report BTN_TL2/TR2.
    private static void trigger(Mapping.Builder b, int[] buttons, int[] axes, int abs, int key, StandardAxis axis) {
        int raw = findAbs(axes, abs);
        if (raw >= 0) {
            b.axisToAxis(raw, 1, 0, -1, 1, axis, 0, 1);
        } else {
            b.buttonToAxis(find(buttons, key), axis, 1);
        }
    }

    /**
     * Buttons from BTN_JOYSTICK upwards in code order, then the codes below
     * it; axes in code order without the digital hats, which come apart as
     * the ABS_HAT pairs in code order, counted from the first present. Ties
     * keep our (enumeration) order.
     */
    @Override
    Numbering numbering(int[] buttons, int[] axes) {
        int[] lineButtons = inKeyOrder(buttons, code -> code == UNKNOWN ? -1
                : code >= BTN_JOYSTICK ? code - BTN_JOYSTICK : code + 0x10000L);
        int[] lineAxes = inKeyOrder(axes, code -> code == UNKNOWN || (code & DeviceInfo.HAT) != 0 ? -1
                : code & 0xFFFF);
        int hats = 0;
        int[] hatX = new int[axes.length];
        int[] hatY = new int[axes.length];
        for (int hat = 0; hat < 4; hat++) {
            int x = find(axes, (ABS_HAT0X + 2 * hat) | DeviceInfo.HAT);
            int y = find(axes, (ABS_HAT0Y + 2 * hat) | DeviceInfo.HAT);
            if (x >= 0 || y >= 0) {
                hatX[hats] = x;
                hatY[hats++] = y;
            }
        }
        return new Numbering(lineButtons, lineAxes, axisHats(hatX, hatY, hats), true);
    }

    // An ABS code, hat flag or not.
    private static int findAbs(int[] codes, int abs) {
        for (int i = 0; i < codes.length; i++) {
            if (codes[i] != UNKNOWN && (codes[i] & 0xFFFF) == abs) {
                return i;
            }
        }
        return -1;
    }
}
