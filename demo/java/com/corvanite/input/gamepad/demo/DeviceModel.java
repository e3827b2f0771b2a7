package com.corvanite.input.gamepad.demo;

import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;

/** What the monitor shows of one attached device. Touched on the Swing event thread only. */
final class DeviceModel {
    final String key;
    final Layout layout;
    final boolean[] buttons;
    final float[] axes;
    /** Runs the device's motors briefly; null when it cannot rumble. */
    Runnable rumble;
    /** Where the standard layout came from; null while the device shows its raw view. */
    String standardSource;
    /** The standard view, indexed like StandardButton and StandardAxis. */
    final boolean[] standardButtons = new boolean[StandardButton.values().length];
    /** Which standard buttons the device has: only those are drawn. */
    final boolean[] standardPresent = new boolean[StandardButton.values().length];
    final float[] standardAxes = new float[StandardAxis.values().length];

    DeviceModel(String key, int numButtons, int numAxes, Layout layout) {
        this.key = key;
        this.layout = layout;
        this.buttons = new boolean[Math.max(numButtons, 0)];
        this.axes = new float[Math.max(numAxes, 0)];
    }

    /** The axis value, 0 for an axis the device does not have (a layout may guess wrong). */
    float axis(int axis) {
        return axis >= 0 && axis < axes.length ? axes[axis] : 0f;
    }
}
