package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.List;

/** Writes every notification as one line, prefixed with its name, into a shared log. */
final class RecordingListener implements GamepadListener {
    private final String name;
    private final List<String> log;
    /** Identifiers are logged relative to this one, since they never reset in a process. */
    private final int firstID;

    RecordingListener(String name, List<String> log, int firstID) {
        this.name = name;
        this.log = log;
        this.firstID = firstID;
    }

    RecordingListener(String name, List<String> log) {
        this(name, log, 0);
    }

    static List<String> newLog() {
        return new ArrayList<>();
    }

    @Override
    public void deviceAttached(int deviceID, int numButtons, int numAxes) {
        log.add(name + " attach " + (deviceID - firstID) + " " + numButtons + " " + numAxes);
    }

    @Override
    public void deviceRemoved(int deviceID) {
        log.add(name + " remove " + (deviceID - firstID));
    }

    @Override
    public void buttonDown(int deviceID, int buttonID) {
        log.add(name + " down " + (deviceID - firstID) + " " + buttonID);
    }

    @Override
    public void buttonUp(int deviceID, int buttonID) {
        log.add(name + " up " + (deviceID - firstID) + " " + buttonID);
    }

    @Override
    public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        log.add(name + " axis " + (deviceID - firstID) + " " + axisID + " " + value + " " + lastValue);
    }
}
