package com.corvanite.input.gamepad.demo;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * How a device panel shows the axes: which pairs are sticks, which pair is a
 * hat switch, and which single axes are bars. The library tells only the
 * number of axes, so the layout comes from what the monitor knows about the
 * source (the fixed XInput layout, the scripted HID pad) or is a guess.
 */
final class Layout {
    /** Two axes drawn as a dot in a circle; {@code upIsPositive} when positive y means up. */
    static final class Stick {
        final int xAxis;
        final int yAxis;
        final boolean upIsPositive;

        Stick(int xAxis, int yAxis, boolean upIsPositive) {
            this.xAxis = xAxis;
            this.yAxis = yAxis;
            this.upIsPositive = upIsPositive;
        }
    }

    /** One axis drawn as a bar: from the left for [0, 1], from the middle for [-1, 1]. */
    static final class Bar {
        final int axis;
        final boolean fromZero;

        Bar(int axis, boolean fromZero) {
            this.axis = axis;
            this.fromZero = fromZero;
        }
    }

    final List<Stick> sticks;
    /** Horizontal axis of the hat switch (the vertical one follows it, -1 is up), or -1 for none. */
    final int hatAxis;
    final List<Bar> bars;

    private Layout(List<Stick> sticks, int hatAxis, List<Bar> bars) {
        this.sticks = Collections.unmodifiableList(sticks);
        this.hatAxis = hatAxis;
        this.bars = Collections.unmodifiableList(bars);
    }

    /** Every XInput pad: two sticks (up positive) and two triggers in [0, 1]. */
    static Layout xinput() {
        List<Stick> sticks = new ArrayList<>();
        sticks.add(new Stick(0, 1, true));
        sticks.add(new Stick(2, 3, true));
        List<Bar> bars = new ArrayList<>();
        bars.add(new Bar(4, true));
        bars.add(new Bar(5, true));
        return new Layout(sticks, -1, bars);
    }

    /**
     * A HID pad whose hat switch is listed first (axes 0 and 1), then one stick
     * (down positive, as HID reports it) and further axes as bars.
     */
    static Layout hidWithHat(int numAxes) {
        List<Stick> sticks = new ArrayList<>();
        if (numAxes >= 4) {
            sticks.add(new Stick(2, 3, false));
        }
        List<Bar> bars = new ArrayList<>();
        for (int axis = 4; axis < numAxes; axis++) {
            bars.add(new Bar(axis, false));
        }
        return new Layout(sticks, numAxes >= 2 ? 0 : -1, bars);
    }

    /** A device of unknown shape: the first two pairs as sticks, the rest as bars. */
    static Layout generic(int numAxes, boolean upIsPositive) {
        List<Stick> sticks = new ArrayList<>();
        int axis = 0;
        for (; axis + 1 < numAxes && sticks.size() < 2; axis += 2) {
            sticks.add(new Stick(axis, axis + 1, upIsPositive));
        }
        List<Bar> bars = new ArrayList<>();
        for (; axis < numAxes; axis++) {
            bars.add(new Bar(axis, false));
        }
        return new Layout(sticks, -1, bars);
    }

    /** The layout for a live device of this shape on the running platform. */
    static Layout live(int numButtons, int numAxes) {
        boolean windows = System.getProperty("os.name", "").startsWith("Windows");
        if (windows && numButtons == 14 && numAxes == 6) {
            return xinput();
        }
        return generic(numAxes, windows);
    }
}
