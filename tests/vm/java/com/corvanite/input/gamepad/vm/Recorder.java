package com.corvanite.input.gamepad.vm;

import com.corvanite.input.gamepad.GamepadListener;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;

/**
 * Records every notification as a line, with identifiers relative to the
 * first device seen, and keeps the state Java has been told of per device.
 */
final class Recorder implements GamepadListener {
    private final List<String> lines = new ArrayList<>();
    private final Map<Integer, TreeSet<Integer>> pressed = new HashMap<>();
    private final Map<Integer, Map<Integer, Float>> axes = new HashMap<>();
    private final List<String> faults = new ArrayList<>();
    private Integer firstID;

    private int relative(int deviceID) {
        if (firstID == null) {
            firstID = deviceID;
        }
        return deviceID - firstID;
    }

    @Override
    public void deviceAttached(int deviceID, int numButtons, int numAxes) {
        int device = relative(deviceID);
        if (pressed.containsKey(device)) {
            faults.add("identifier d" + device + " attached twice");
        }
        pressed.put(device, new TreeSet<>());
        axes.put(device, new HashMap<>());
        lines.add("attach d" + device + " b" + numButtons + " a" + numAxes);
    }

    @Override
    public void deviceRemoved(int deviceID) {
        int device = relative(deviceID);
        if (!pressed.containsKey(device)) {
            faults.add("removal of d" + device + ", which is not attached");
        }
        pressed.remove(device);
        axes.remove(device);
        lines.add("remove d" + device);
    }

    @Override
    public void buttonDown(int deviceID, int buttonID) {
        int device = relative(deviceID);
        TreeSet<Integer> buttons = pressed.get(device);
        if (buttons == null || !buttons.add(buttonID)) {
            faults.add("down d" + device + " b" + buttonID + " while " + (buttons == null ? "not attached" : "down"));
        }
        lines.add("down d" + device + " b" + buttonID);
    }

    @Override
    public void buttonUp(int deviceID, int buttonID) {
        int device = relative(deviceID);
        TreeSet<Integer> buttons = pressed.get(device);
        if (buttons == null || !buttons.remove(buttonID)) {
            faults.add("up d" + device + " b" + buttonID + " while " + (buttons == null ? "not attached" : "up"));
        }
        lines.add("up d" + device + " b" + buttonID);
    }

    @Override
    public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        int device = relative(deviceID);
        Map<Integer, Float> values = axes.get(device);
        if (values == null) {
            faults.add("axis d" + device + " a" + axisID + " while not attached");
        } else {
            float known = values.getOrDefault(axisID, lastValue);
            if (known != lastValue) {
                faults.add("axis d" + device + " a" + axisID + " previous " + lastValue + ", last told " + known);
            }
            if (!(value >= -1.0f && value <= 1.0f)) {
                faults.add("axis d" + device + " a" + axisID + " value " + value + " outside [-1, 1]");
            }
            values.put(axisID, value);
        }
        lines.add("axis d" + device + " a" + axisID + " " + value);
    }

    /** The lines since the last call. */
    List<String> take() {
        List<String> taken = new ArrayList<>(lines);
        lines.clear();
        return taken;
    }

    /** Notifications that contradict the ones before them: a down while down, an unknown previous value... */
    List<String> faults() {
        return faults;
    }

    /** The buttons Java was told are down, of a device by its relative identifier. */
    List<Integer> pressed(int device) {
        return new ArrayList<>(pressed.getOrDefault(device, new TreeSet<>()));
    }

    /** The last value Java was told of an axis, or the default when none was told. */
    float axis(int device, int axis, float otherwise) {
        return axes.getOrDefault(device, new HashMap<>()).getOrDefault(axis, otherwise);
    }
}
