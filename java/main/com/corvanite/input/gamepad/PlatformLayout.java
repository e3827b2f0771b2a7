package com.corvanite.input.gamepad;

import java.util.Arrays;
import java.util.function.IntToLongFunction;

/**
 * What one backend's platform codes mean: the name its mapping lines carry,
 * the layout a device gets from its codes alone, and how the other library
 * numbers the device's controls, which mapping lines are written in. One
 * subclass per backend; {@link Mapper} works only through this class.
 */
abstract class PlatformLayout {
    /** Only -1 means unknown: HID codes of pages from 0x8000 up are negative. */
    static final int UNKNOWN = -1;

    /** The layout of a backend ({@link DeviceInfo#backend()}), or null when the library does not say which. */
    static PlatformLayout of(int backend) {
        switch (backend) {
            case DeviceInfo.XINPUT:
                return XInputLayout.INSTANCE;
            case DeviceInfo.IOKIT_HID:
                return HidLayout.INSTANCE;
            case DeviceInfo.EVDEV:
                return EvdevLayout.INSTANCE;
            default:
                return null;
        }
    }

    /** The platform field of the mapping lines for this backend. */
    abstract String platform();

    /** The GUID under which a device of this GUID finds its mapping line. */
    String lineGuid(String guid) {
        return guid;
    }

    /** The layout the codes alone give, or null when none fits. */
    abstract Mapping builtIn(int[] buttons, int[] axes);

    /** How the other library numbers a device of these codes. */
    abstract Numbering numbering(int[] buttons, int[] axes);

    /** How the other library numbers one device's controls, in terms of ours. */
    static final class Numbering {
        final int[] buttons;         // its button N is our button buttons[N]
        final int[] axes;            // its axis N is our axis axes[N] ...
        final float[] scale, offset; // ... brought to its convention by scale * value + offset
        /** Its hat N, direction up, right, down, left (mask 1, 2, 4, 8): one of our buttons or axes. */
        final int[][] hats;
        /** Whether the hats are axes (a half each, negative for up and left) rather than buttons. */
        final boolean hatsAreAxes;

        Numbering(int[] buttons, int[] axes, float[] scale, float[] offset, int[][] hats, boolean hatsAreAxes) {
            this.buttons = buttons;
            this.axes = axes;
            this.scale = scale;
            this.offset = offset;
            this.hats = hats;
            this.hatsAreAxes = hatsAreAxes;
        }

        /** Axes taken as they are. */
        Numbering(int[] buttons, int[] axes, int[][] hats, boolean hatsAreAxes) {
            this(buttons, axes, ones(axes.length), new float[axes.length], hats, hatsAreAxes);
        }

        private static float[] ones(int count) {
            float[] ones = new float[count];
            Arrays.fill(ones, 1f);
            return ones;
        }
    }

    /** Hats given as pairs of axes, in the order {@link Numbering#hats} wants. */
    static int[][] axisHats(int[] hatX, int[] hatY, int count) {
        int[][] hats = new int[count][];
        for (int i = 0; i < count; i++) {
            hats[i] = new int[] {hatY[i], hatX[i], hatY[i], hatX[i]};
        }
        return hats;
    }

    /**
     * The indexes of the controls whose code {@code key} gives a key (a
     * negative one leaves the control out), in key order; ties keep our
     * (enumeration) order.
     */
    static int[] inKeyOrder(int[] codes, IntToLongFunction key) {
        long[] keys = new long[codes.length];
        int count = 0;
        for (int i = 0; i < codes.length; i++) {
            long k = key.applyAsLong(codes[i]);
            if (k >= 0) {
                keys[count++] = k << 32 | i;
            }
        }
        Arrays.sort(keys, 0, count);
        int[] order = new int[count];
        for (int i = 0; i < count; i++) {
            order[i] = (int) keys[i];
        }
        return order;
    }

    /** The first control with exactly this code, or -1. */
    static int find(int[] codes, int code) {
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
}
