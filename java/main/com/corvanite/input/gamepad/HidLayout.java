package com.corvanite.input.gamepad;

/**
 * IOKit HID: a control is coded by its usage page (high 16 bits) and usage
 * (low 16 bits); a hat switch is two axes, flagged {@link DeviceInfo#HAT},
 * its vertical half also {@link DeviceInfo#HAT_VERTICAL}. No layout follows
 * from the usages alone: every HID pad needs a mapping line.
 */
final class HidLayout extends PlatformLayout {
    static final HidLayout INSTANCE = new HidLayout();

    private static final int GENERIC_DESKTOP = 0x01, SIMULATION = 0x02, BUTTON = 0x09, CONSUMER = 0x0C;
    private static final int HAT_SWITCH = 0x39;

    private HidLayout() {}

    @Override
    String platform() {
        return MappingLine.MAC;
    }

    @Override
    Mapping builtIn(int[] buttons, int[] axes) {
        return null;
    }

    /**
     * The other library's HID numbering: buttons and axes each in usage
     * order (ties keep our enumeration order), hats apart in our order.
     */
    @Override
    Numbering numbering(int[] buttons, int[] axes) {
        int[] lineButtons = inKeyOrder(buttons, code -> isButton(code) ? code & 0xFFFF : -1);
        int[] lineAxes = inKeyOrder(axes, code -> isAxis(code) ? code & 0xFFFF : -1);
        int hats = 0;
        int[] hatX = new int[axes.length];
        int[] hatY = new int[axes.length];
        for (int i = 0; i < axes.length; i++) {
            if (isHat(axes[i]) && (axes[i] & DeviceInfo.HAT_VERTICAL) != 0) {
                hatX[hats] = i > 0 && isHat(axes[i - 1]) ? i - 1 : -1;
                hatY[hats++] = i;
            }
        }
        return new Numbering(lineButtons, lineAxes, axisHats(hatX, hatY, hats), true);
    }

    // Buttons of the Button and Consumer pages, and the Generic Desktop d-pad, Start, Select and System Main Menu.
    private static boolean isButton(int code) {
        int page = code >>> 16;
        int usage = code & 0xFFFF;
        return page == BUTTON || page == CONSUMER
                || (page == GENERIC_DESKTOP && ((usage >= 0x90 && usage <= 0x93)
                        || usage == 0x3D || usage == 0x3E || usage == 0x85));
    }

    // Generic Desktop X, Y, Z, Rx, Ry, Rz, Slider, Dial, Wheel; Simulation rudder, throttle, accelerator, brake.
    private static boolean isAxis(int code) {
        int page = code >>> 16;
        int usage = code & 0xFFFF;
        return (page == GENERIC_DESKTOP && usage >= 0x30 && usage <= 0x38)
                || (page == SIMULATION && (usage == 0xBA || usage == 0xBB || usage == 0xC4 || usage == 0xC5));
    }

    // The flag bits overlap the page of vendor pages, so the usage must be the hat switch too.
    private static boolean isHat(int code) {
        return code != UNKNOWN && (code & DeviceInfo.HAT) != 0 && (code & 0xFFFF) == HAT_SWITCH
                && ((code >>> 16) & 0xFF) == GENERIC_DESKTOP;
    }
}
