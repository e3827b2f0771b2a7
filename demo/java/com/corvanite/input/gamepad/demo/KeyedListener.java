package com.corvanite.input.gamepad.demo;

import com.corvanite.input.gamepad.GamepadListener;
import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;
import java.util.ArrayList;
import java.util.List;
import java.util.function.BiFunction;

/**
 * Passes one library's notifications to the model under keys made of a
 * source name and the device identifier ("HID 0"), with the layout the source
 * chooses for the device's shape.
 */
final class KeyedListener implements GamepadListener {
    private final String source;
    private final BiFunction<Integer, Integer, Layout> layouts;
    private final MonitorModel model;
    private Rumbler rumbler;
    private final List<Integer> attached = new ArrayList<>();
    private final boolean[] standardButtons = new boolean[StandardButton.values().length];
    private final boolean[] standardPresent = new boolean[StandardButton.values().length];
    private final float[] standardAxes = new float[StandardAxis.values().length];

    KeyedListener(String source, BiFunction<Integer, Integer, Layout> layouts, MonitorModel model) {
        this.source = source;
        this.layouts = layouts;
        this.model = model;
    }

    /** Asks every device that attaches from now on whether it can rumble, and how. */
    void useRumbler(Rumbler rumbler) {
        this.rumbler = rumbler;
    }

    private String key(int deviceID) {
        return source + " " + Integer.toUnsignedString(deviceID);
    }

    /** Brings every attached device's standard view up to date, after the frame's events. */
    void readStandard(StandardReader reader) {
        for (String problem : reader.takeProblems()) {
            model.note(source + ": " + problem);
        }
        for (int deviceID : attached) {
            String from = reader.read(deviceID, standardButtons, standardPresent, standardAxes);
            model.standard(key(deviceID), from, standardButtons, standardPresent, standardAxes);
        }
    }

    @Override
    public void deviceAttached(int deviceID, int numButtons, int numAxes) {
        attached.add(deviceID);
        model.attached(key(deviceID), numButtons, numAxes, layouts.apply(numButtons, numAxes));
        // Asked inside the attach notification, while the library lists the device.
        Rumbler motors = rumbler;
        if (motors != null && motors.canRumble(deviceID)) {
            model.rumble(key(deviceID), () -> motors.rumble(deviceID));
        }
    }

    @Override
    public void deviceRemoved(int deviceID) {
        attached.remove(Integer.valueOf(deviceID));
        model.removed(key(deviceID));
    }

    @Override
    public void buttonDown(int deviceID, int buttonID) {
        model.button(key(deviceID), buttonID, true);
    }

    @Override
    public void buttonUp(int deviceID, int buttonID) {
        model.button(key(deviceID), buttonID, false);
    }

    @Override
    public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        model.axis(key(deviceID), axisID, value, lastValue);
    }
}
