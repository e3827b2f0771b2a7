package com.corvanite.input.gamepad.testing;

import com.corvanite.input.gamepad.GamepadListener;
import java.util.ArrayList;
import java.util.List;

/**
 * Writes every notification as one line: "attach d0 b14 a6", "remove d0",
 * "down d0 b10", "up d0 b10", "axis d0 a5 0.5 0.0" (value, then the previous
 * one). Identifiers never reset in a process, so each is written relative to
 * the first one this recorder hears. Several recorders may write into one
 * log, each line then led by the recorder's name.
 */
public final class EventRecorder implements GamepadListener {
    private final String prefix;
    private final List<String> lines;
    private Integer firstID;
    /** Runs after each notification is written, when set. */
    public Runnable reaction;

    /** Writes into a list of its own. */
    public EventRecorder() {
        this("", new ArrayList<>());
    }

    /** Writes into {@code log}, shared with other recorders, each line starting with {@code name}. */
    public EventRecorder(String name, List<String> log) {
        this.prefix = name.isEmpty() ? "" : name + " ";
        this.lines = log;
    }

    /** The lines so far. */
    public List<String> lines() {
        return lines;
    }

    /** The lines so far, forgetting them. */
    public List<String> take() {
        List<String> taken = new ArrayList<>(lines);
        lines.clear();
        return taken;
    }

    /** The identifier that is written as d{@code relative}. */
    public int id(int relative) {
        if (firstID == null) {
            throw new IllegalStateException("no device heard yet");
        }
        return firstID + relative;
    }

    private void add(String line) {
        lines.add(prefix + line);
        if (reaction != null) {
            reaction.run();
        }
    }

    private String device(int deviceID) {
        if (firstID == null) {
            firstID = deviceID;
        }
        return "d" + (deviceID - firstID);
    }

    @Override
    public void deviceAttached(int deviceID, int numButtons, int numAxes) {
        add("attach " + device(deviceID) + " b" + numButtons + " a" + numAxes);
    }

    @Override
    public void deviceRemoved(int deviceID) {
        add("remove " + device(deviceID));
    }

    @Override
    public void buttonDown(int deviceID, int buttonID) {
        add("down " + device(deviceID) + " b" + buttonID);
    }

    @Override
    public void buttonUp(int deviceID, int buttonID) {
        add("up " + device(deviceID) + " b" + buttonID);
    }

    @Override
    public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        add("axis " + device(deviceID) + " a" + axisID + " " + value + " " + lastValue);
    }
}
