package com.corvanite.input.gamepad;

import java.util.Arrays;
import java.util.List;

/**
 * Finds the mapping of a device when it attaches: a mapping line for its GUID
 * first (so that a line can correct a built-in layout), then XInput's fixed
 * layout or the Linux kernel's gamepad layout. Anything else stays raw.
 */
final class Mapper {
    // Only -1 means unknown: HID codes of pages from 0x8000 up are negative.
    private static final int UNKNOWN = -1;

    // XInput's wButtons masks, in the order of our standard buttons (no guide).
    private static final int[] XINPUT_BUTTONS = {
        0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0020, 0x0010, -1, 0x0040, 0x0080,
        0x0001, 0x0002, 0x0004, 0x0008};

    // The kernel's gamepad key codes, in the order of our standard buttons.
    private static final int[] KERNEL_BUTTONS = {
        0x130, 0x131, 0x134, 0x133, 0x136, 0x137, 0x13a, 0x13b, 0x13c, 0x13d, 0x13e,
        0x220, 0x221, 0x222, 0x223};
    private static final int BTN_SOUTH = 0x130, BTN_EAST = 0x131, BTN_TL2 = 0x138, BTN_TR2 = 0x139;
    private static final int ABS_X = 0x00, ABS_Y = 0x01, ABS_Z = 0x02, ABS_RX = 0x03, ABS_RY = 0x04, ABS_RZ = 0x05;
    private static final int ABS_HAT0X = 0x10, ABS_HAT0Y = 0x11;
    private static final int BTN_JOYSTICK = 0x120;

    // The other library's XInput numbering: its axis N is our axis with code
    // XINPUT_AXES[N], brought to its convention (y down, triggers in [-1, 1]).
    private static final int[] XINPUT_AXES = {0, 1, 4, 2, 3, 5};
    private static final float[] XINPUT_SCALE = {1, -1, 2, 1, -1, 2};
    private static final float[] XINPUT_OFFSET = {0, 0, -1, 0, 0, -1};
    private static final int[] XINPUT_COMMUNITY_BUTTONS = {
        0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0020, 0x0010, 0x0040, 0x0080, -1};

    private final DeviceInfo info;
    private final MappingDatabase database;
    private final List<MappingProblem> problems;

    Mapper(DeviceInfo info, MappingDatabase database, List<MappingProblem> problems) {
        this.info = info;
        this.database = database;
        this.problems = problems;
    }

    static String platform(int backend) {
        switch (backend) {
            case DeviceInfo.XINPUT:
                return MappingLine.WINDOWS;
            case DeviceInfo.IOKIT_HID:
                return MappingLine.MAC;
            case DeviceInfo.EVDEV:
                return MappingLine.LINUX;
            default:
                return null;
        }
    }

    /** The device's mapping, or null (with a problem reported) when it stays raw. */
    Mapping map(int deviceID, int numButtons, int numAxes, String guid, String name) {
        int backend = info.backend();
        String platform = platform(backend);
        String device = "device " + deviceID + " \"" + name + "\" (" + guid + ")";
        if (platform == null) {
            problems.add(new MappingProblem(MappingProblem.Kind.UNKNOWN_DEVICE,
                    device + ": the native library does not describe its controls; it stays raw"));
            return null;
        }
        int[] buttons = new int[numButtons];
        for (int i = 0; i < numButtons; i++) {
            buttons[i] = info.buttonCode(deviceID, i);
        }
        int[] axes = new int[numAxes];
        for (int i = 0; i < numAxes; i++) {
            axes[i] = info.axisCode(deviceID, i);
        }
        if (database != null) {
            MappingLine line = database.find(platform, backend == DeviceInfo.XINPUT ? GamepadGuid.XINPUT : guid);
            if (line != null) {
                Mapping mapping = fromLine(line, backend, buttons, axes, device);
                if (!mapping.isEmpty()) {
                    return mapping;
                }
            }
        }
        if (backend == DeviceInfo.XINPUT) {
            return xinputLayout(buttons, axes);
        }
        if (backend == DeviceInfo.EVDEV && followsKernelLayout(buttons, axes)) {
            return kernelLayout(buttons, axes);
        }
        problems.add(new MappingProblem(MappingProblem.Kind.UNKNOWN_DEVICE, device + " on " + platform
                + ": no mapping line for its GUID and no built-in layout fits; it stays raw"));
        return null;
    }

    // ---- built-in layouts, straight from the platform codes

    private static Mapping xinputLayout(int[] buttons, int[] axes) {
        Mapping.Builder b = new Mapping.Builder(buttons.length, axes.length);
        for (StandardButton button : StandardButton.ALL) {
            b.buttonToButton(find(buttons, XINPUT_BUTTONS[button.ordinal()]), button);
        }
        // Sticks report y up; triggers are already [0, 1].
        b.axisToAxis(find(axes, 0), 1, 0, -1, 1, StandardAxis.LEFT_X, -1, 1);
        b.axisToAxis(find(axes, 1), 1, 0, 1, -1, StandardAxis.LEFT_Y, -1, 1);
        b.axisToAxis(find(axes, 2), 1, 0, -1, 1, StandardAxis.RIGHT_X, -1, 1);
        b.axisToAxis(find(axes, 3), 1, 0, 1, -1, StandardAxis.RIGHT_Y, -1, 1);
        b.axisToAxis(find(axes, 4), 1, 0, 0, 1, StandardAxis.LEFT_TRIGGER, 0, 1);
        b.axisToAxis(find(axes, 5), 1, 0, 0, 1, StandardAxis.RIGHT_TRIGGER, 0, 1);
        return b.build("XInput layout");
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

    private static Mapping kernelLayout(int[] buttons, int[] axes) {
        Mapping.Builder b = new Mapping.Builder(buttons.length, axes.length);
        for (StandardButton button : StandardButton.ALL) {
            b.buttonToButton(find(buttons, KERNEL_BUTTONS[button.ordinal()]), button);
        }
        b.axisToAxis(findAbs(axes, ABS_X), 1, 0, -1, 1, StandardAxis.LEFT_X, -1, 1);
        b.axisToAxis(findAbs(axes, ABS_Y), 1, 0, -1, 1, StandardAxis.LEFT_Y, -1, 1);
        b.axisToAxis(findAbs(axes, ABS_RX), 1, 0, -1, 1, StandardAxis.RIGHT_X, -1, 1);
        b.axisToAxis(findAbs(axes, ABS_RY), 1, 0, -1, 1, StandardAxis.RIGHT_Y, -1, 1);
        trigger(b, buttons, axes, ABS_Z, BTN_TL2, StandardAxis.LEFT_TRIGGER);
        trigger(b, buttons, axes, ABS_RZ, BTN_TR2, StandardAxis.RIGHT_TRIGGER);
        // The hat as d-pad, whether or not the backend took it for a digital hat.
        int hatX = findAbs(axes, ABS_HAT0X);
        int hatY = findAbs(axes, ABS_HAT0Y);
        b.axisToButton(hatX, 1, 0, 0, -1, StandardButton.DPAD_LEFT);
        b.axisToButton(hatX, 1, 0, 0, 1, StandardButton.DPAD_RIGHT);
        b.axisToButton(hatY, 1, 0, 0, -1, StandardButton.DPAD_UP);
        b.axisToButton(hatY, 1, 0, 0, 1, StandardButton.DPAD_DOWN);
        return b.build("kernel gamepad layout");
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

    // ---- mapping lines, whose numbers follow the other library's raw numbering

    /** How the other library numbers one device's controls, in terms of ours. */
    private static final class Numbering {
        int[] buttons;           // its button N is our button buttons[N]
        int[] axes;              // its axis N is our axis axes[N] ...
        float[] scale, offset;   // ... brought to its convention by scale * value + offset
        int[] hatX, hatY;        // its hat N as two of our axes (IOKit HID, evdev)
        int[] xinputHat;         // XInput: our buttons for masks 1, 2, 4, 8
    }

    private Mapping fromLine(MappingLine line, int backend, int[] buttons, int[] axes, String device) {
        Numbering n = numbering(backend, buttons, axes);
        Mapping.Builder b = new Mapping.Builder(buttons.length, axes.length);
        for (MappingLine.Element e : line.elements) {
            float from = -1, to = 1;
            int raw = -1;
            boolean rawIsAxis = false;
            float scale = 1, offset = 0;
            if (e.source == 'b') {
                raw = e.index < n.buttons.length ? n.buttons[e.index] : -1;
            } else if (e.source == 'a') {
                rawIsAxis = true;
                if (e.index < n.axes.length) {
                    raw = n.axes[e.index];
                    scale = n.scale[e.index];
                    offset = n.offset[e.index];
                }
                if (e.sourceHalf != 0) {
                    from = 0;
                    to = e.sourceHalf;
                }
                if (e.inverted) {
                    float swap = from;
                    from = to;
                    to = swap;
                }
            } else if (n.xinputHat != null) {
                raw = e.index == 0 ? n.xinputHat[Integer.numberOfTrailingZeros(e.hatMask)] : -1;
            } else if (e.index < n.hatX.length) {
                rawIsAxis = true;
                boolean vertical = e.hatMask == 1 || e.hatMask == 4;
                raw = vertical ? n.hatY[e.index] : n.hatX[e.index];
                from = 0;
                to = e.hatMask == 1 || e.hatMask == 8 ? -1 : 1;
            }
            if (raw < 0) {
                problems.add(new MappingProblem(MappingProblem.Kind.MISSING_CONTROL, device + ": " + e.text
                        + " of " + line.where + " names a control the device does not have; skipped"));
                continue;
            }
            if (e.button != null) {
                if (rawIsAxis) {
                    b.axisToButton(raw, scale, offset, from, to, e.button);
                } else {
                    b.buttonToButton(raw, e.button);
                }
            } else {
                float outFrom = e.axis.isTrigger() ? 0 : e.targetHalf == 0 ? -1 : 0;
                float outTo = e.targetHalf < 0 ? -1 : 1;
                if (rawIsAxis) {
                    b.axisToAxis(raw, scale, offset, from, to, e.axis, outFrom, outTo);
                } else {
                    b.buttonToAxis(raw, e.axis, outTo);
                }
            }
        }
        return b.build("mapping line " + line.where + " (\"" + line.name + "\")");
    }

    private static Numbering numbering(int backend, int[] buttons, int[] axes) {
        Numbering n = new Numbering();
        if (backend == DeviceInfo.XINPUT) {
            n.buttons = new int[XINPUT_COMMUNITY_BUTTONS.length];
            for (int i = 0; i < n.buttons.length; i++) {
                n.buttons[i] = find(buttons, XINPUT_COMMUNITY_BUTTONS[i]);
            }
            n.axes = new int[XINPUT_AXES.length];
            for (int i = 0; i < n.axes.length; i++) {
                n.axes[i] = find(axes, XINPUT_AXES[i]);
            }
            n.scale = XINPUT_SCALE;
            n.offset = XINPUT_OFFSET;
            n.xinputHat = new int[] {find(buttons, 0x0001), find(buttons, 0x0008), find(buttons, 0x0002), find(buttons, 0x0004)};
            return n;
        }
        boolean hid = backend == DeviceInfo.IOKIT_HID;
        // Sort keys: the other library's order; ties keep our (enumeration) order.
        long[] keys = new long[Math.max(buttons.length, axes.length)];
        int count = 0;
        for (int i = 0; i < buttons.length; i++) {
            int code = buttons[i];
            if (code == UNKNOWN || (hid && !hidButton(code))) {
                continue;
            }
            // evdev: from BTN_JOYSTICK upwards first, then the codes below it.
            long key = hid ? code & 0xFFFF : code >= BTN_JOYSTICK ? code - BTN_JOYSTICK : code + 0x10000L;
            keys[count++] = key << 32 | i;
        }
        n.buttons = sorted(keys, count);
        count = 0;
        int hats = 0;
        int[] hatX = new int[axes.length];
        int[] hatY = new int[axes.length];
        for (int i = 0; i < axes.length; i++) {
            int code = axes[i];
            if (code == UNKNOWN) {
                continue;
            }
            if (hid && isHidHat(code)) {
                if ((code & DeviceInfo.HAT_VERTICAL) != 0) {
                    hatX[hats] = i > 0 && isHidHat(axes[i - 1]) ? i - 1 : -1;
                    hatY[hats++] = i;
                }
            } else if (hid) {
                if (hidAxis(code)) {
                    keys[count++] = (long) (code & 0xFFFF) << 32 | i;
                }
            } else if ((code & DeviceInfo.HAT) == 0) {
                keys[count++] = (long) (code & 0xFFFF) << 32 | i;
            }
        }
        n.axes = sorted(keys, count);
        n.scale = new float[n.axes.length];
        Arrays.fill(n.scale, 1f);
        n.offset = new float[n.axes.length];
        if (!hid) {
            // evdev hats: the digital ABS_HAT pairs in code order, counted from the first present.
            hats = 0;
            for (int hat = 0; hat < 4; hat++) {
                int x = findHat(axes, ABS_HAT0X + 2 * hat);
                int y = findHat(axes, ABS_HAT0Y + 2 * hat);
                if (x >= 0 || y >= 0) {
                    hatX[hats] = x;
                    hatY[hats++] = y;
                }
            }
        }
        n.hatX = Arrays.copyOf(hatX, hats);
        n.hatY = Arrays.copyOf(hatY, hats);
        return n;
    }

    // Buttons of the Button and Consumer pages, and the Generic Desktop d-pad, Start, Select and System Main Menu.
    private static boolean hidButton(int code) {
        int page = code >>> 16;
        int usage = code & 0xFFFF;
        return page == 0x09 || page == 0x0C
                || (page == 0x01 && ((usage >= 0x90 && usage <= 0x93) || usage == 0x3D || usage == 0x3E || usage == 0x85));
    }

    // Generic Desktop X, Y, Z, Rx, Ry, Rz, Slider, Dial, Wheel; Simulation rudder, throttle, accelerator, brake.
    private static boolean hidAxis(int code) {
        int page = code >>> 16;
        int usage = code & 0xFFFF;
        return (page == 0x01 && usage >= 0x30 && usage <= 0x38)
                || (page == 0x02 && (usage == 0xBA || usage == 0xBB || usage == 0xC4 || usage == 0xC5));
    }

    // The flag bits overlap the page of vendor pages, so the usage must be the hat switch too.
    private static boolean isHidHat(int code) {
        return code != UNKNOWN && (code & DeviceInfo.HAT) != 0 && (code & 0xFFFF) == 0x39 && ((code >>> 16) & 0xFF) == 0x01;
    }

    private static int[] sorted(long[] keys, int count) {
        long[] part = Arrays.copyOf(keys, count);
        Arrays.sort(part);
        int[] order = new int[count];
        for (int i = 0; i < count; i++) {
            order[i] = (int) part[i];
        }
        return order;
    }

    private static int find(int[] codes, int code) {
        if (code == UNKNOWN) {
            return -1;
        }
        for (int i = 0; i < codes.length; i++) {
            if (codes[i] == code) {
                return i;
            }
        }
        return -1;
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

    private static int findHat(int[] codes, int abs) {
        return find(codes, abs | DeviceInfo.HAT);
    }
}
