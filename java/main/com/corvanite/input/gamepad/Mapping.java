package com.corvanite.input.gamepad;

import java.util.Arrays;

/**
 * How one device's raw buttons and axes make the standard ones: a list of
 * bindings, each from one raw control to one standard control, worked out
 * once at attachment and read on every event.
 *
 * <p>A raw axis first goes through {@code scale * value + offset} (to bring
 * it to the convention of the numbering a mapping line was written in), then
 * its input range [inFrom, inTo] is stretched onto [0, 1] (clamped), which
 * selects a half, inverts, or turns a trigger's [-1, 1] into [0, 1]. A raw
 * button gives 1 when pressed, 0 when released. That fraction then drives the
 * target: a standard button is pressed above one half; a standard axis gets
 * {@code outFrom + fraction * (outTo - outFrom)}, except that a released
 * button gives 0. Two kinds of axis binding read differently, as the mapping
 * format's readers do: a half-axis source gives nothing (0, released) while
 * its axis is in the other half, and a digital source (a hat direction) acts
 * like a button, {@code outTo} while pressed and 0 otherwise. A standard axis
 * with several bindings (two halves of a stick from two hat directions) takes
 * the first one in binding order that gives something other than 0, and a
 * standard button is pressed while any of its bindings is.
 */
final class Mapping {
    /** How bindings read a raw axis: clamped, as a half, or as a button. */
    static final byte WHOLE = 0, HALF = 1, DIGITAL = 2;

    final String description;
    /** The name of the mapping line; null where the device's own name stands (built-in layouts, "*"). */
    final String name;
    final int count;
    final float[] scale, offset, inFrom, inTo;
    final boolean[] toAxis;
    final byte[] mode;
    final int[] target;
    final float[] outFrom, outTo;
    /** Binding numbers by raw button, by raw axis, by standard button and by standard axis. */
    final int[][] ofRawButton, ofRawAxis, ofButton, ofAxis;

    private Mapping(Builder b, String description, String name) {
        this.description = description;
        this.name = name;
        count = b.count;
        scale = Arrays.copyOf(b.scale, count);
        offset = Arrays.copyOf(b.offset, count);
        inFrom = Arrays.copyOf(b.inFrom, count);
        inTo = Arrays.copyOf(b.inTo, count);
        toAxis = Arrays.copyOf(b.toAxis, count);
        mode = Arrays.copyOf(b.mode, count);
        target = Arrays.copyOf(b.target, count);
        outFrom = Arrays.copyOf(b.outFrom, count);
        outTo = Arrays.copyOf(b.outTo, count);
        // The raw side is needed only here, so it stays in the builder.
        ofRawButton = index(b.numButtons, false, b.fromAxis, b.source, count);
        ofRawAxis = index(b.numAxes, true, b.fromAxis, b.source, count);
        ofButton = index(StandardButton.ALL.length, false, toAxis, target, count);
        ofAxis = index(StandardAxis.ALL.length, true, toAxis, target, count);
    }

    /** For each control of one kind, the bindings whose {@code isAxis} and {@code control} name it. */
    private static int[][] index(int size, boolean axes, boolean[] isAxis, int[] control, int count) {
        int[][] lists = new int[size][];
        int[] found = new int[count];
        for (int key = 0; key < size; key++) {
            int n = 0;
            for (int i = 0; i < count; i++) {
                if (isAxis[i] == axes && control[i] == key) {
                    found[n++] = i;
                }
            }
            lists[key] = Arrays.copyOf(found, n);
        }
        return lists;
    }

    /** True when no standard control has a binding. */
    boolean isEmpty() {
        return count == 0;
    }

    static final class Builder {
        final int numButtons, numAxes;
        private int count;
        private boolean[] fromAxis = new boolean[8];
        private int[] source = new int[8];
        private float[] scale = new float[8], offset = new float[8], inFrom = new float[8], inTo = new float[8];
        private boolean[] toAxis = new boolean[8];
        private byte[] mode = new byte[8];
        private int[] target = new int[8];
        private float[] outFrom = new float[8], outTo = new float[8];

        Builder(int numButtons, int numAxes) {
            this.numButtons = numButtons;
            this.numAxes = numAxes;
        }

        Builder buttonToButton(int rawButton, StandardButton button) {
            return add(false, rawButton, 1, 0, 0, 1, false, button.ordinal(), 0, 1, WHOLE);
        }

        /** A pressed button gives {@code pressedValue} (1 for a trigger, ±1 for a stick half). */
        Builder buttonToAxis(int rawButton, StandardAxis axis, float pressedValue) {
            return add(false, rawButton, 1, 0, 0, 1, true, axis.ordinal(), 0, pressedValue, WHOLE);
        }

        /** The button is pressed while the axis is past the middle of [from, to]. */
        Builder axisToButton(int rawAxis, float scale, float offset, float from, float to, StandardButton button) {
            return add(true, rawAxis, scale, offset, from, to, false, button.ordinal(), 0, 1, WHOLE);
        }

        Builder axisToAxis(int rawAxis, float scale, float offset, float from, float to,
                StandardAxis axis, float outFrom, float outTo) {
            return add(true, rawAxis, scale, offset, from, to, true, axis.ordinal(), outFrom, outTo, WHOLE);
        }

        /** As {@link #axisToAxis}, but the axis outside [from, to] gives 0. */
        Builder halfAxisToAxis(int rawAxis, float scale, float offset, float from, float to,
                StandardAxis axis, float outFrom, float outTo) {
            return add(true, rawAxis, scale, offset, from, to, true, axis.ordinal(), outFrom, outTo, HALF);
        }

        /** As {@link #axisToButton}, but the axis outside [from, to] never presses it. */
        Builder halfAxisToButton(int rawAxis, float scale, float offset, float from, float to, StandardButton button) {
            return add(true, rawAxis, scale, offset, from, to, false, button.ordinal(), 0, 1, HALF);
        }

        /** An axis read as a button (a hat direction): past the middle of [from, to] it gives {@code pressedValue}, else 0. */
        Builder digitalAxisToAxis(int rawAxis, float scale, float offset, float from, float to,
                StandardAxis axis, float pressedValue) {
            return add(true, rawAxis, scale, offset, from, to, true, axis.ordinal(), 0, pressedValue, DIGITAL);
        }

        private Builder add(boolean isAxis, int raw, float s, float o, float from, float to,
                boolean targetIsAxis, int targetIndex, float oFrom, float oTo, byte how) {
            if (raw < 0 || raw >= (isAxis ? numAxes : numButtons)) {
                return this; // the device lacks it; nothing to bind
            }
            if (count == source.length) {
                int n = count * 2;
                fromAxis = Arrays.copyOf(fromAxis, n);
                source = Arrays.copyOf(source, n);
                scale = Arrays.copyOf(scale, n);
                offset = Arrays.copyOf(offset, n);
                inFrom = Arrays.copyOf(inFrom, n);
                inTo = Arrays.copyOf(inTo, n);
                toAxis = Arrays.copyOf(toAxis, n);
                mode = Arrays.copyOf(mode, n);
                target = Arrays.copyOf(target, n);
                outFrom = Arrays.copyOf(outFrom, n);
                outTo = Arrays.copyOf(outTo, n);
            }
            fromAxis[count] = isAxis;
            source[count] = raw;
            scale[count] = s;
            offset[count] = o;
            inFrom[count] = from;
            inTo[count] = to;
            toAxis[count] = targetIsAxis;
            mode[count] = how;
            target[count] = targetIndex;
            outFrom[count] = oFrom;
            outTo[count] = oTo;
            count++;
            return this;
        }

        Mapping build(String description) {
            return new Mapping(this, description, null);
        }

        Mapping build(String description, String name) {
            return new Mapping(this, description, name);
        }
    }
}
