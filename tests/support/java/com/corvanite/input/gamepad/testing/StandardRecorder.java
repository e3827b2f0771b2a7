package com.corvanite.input.gamepad.testing;

import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;
import com.corvanite.input.gamepad.StandardGamepad;
import com.corvanite.input.gamepad.StandardGamepadListener;
import java.util.ArrayList;
import java.util.List;

/** Writes every standard notification as one line. */
public final class StandardRecorder implements StandardGamepadListener {
    public final List<String> log = new ArrayList<>();

    @Override
    public void deviceAttached(StandardGamepad pad) {
        log.add("attach " + pad.deviceID() + (pad.isMapped() ? "" : " unmapped"));
    }

    @Override
    public void deviceRemoved(StandardGamepad pad) {
        log.add("remove " + pad.deviceID());
    }

    @Override
    public void buttonDown(StandardGamepad pad, StandardButton button) {
        log.add("down " + button);
    }

    @Override
    public void buttonUp(StandardGamepad pad, StandardButton button) {
        log.add("up " + button);
    }

    @Override
    public void axisMoved(StandardGamepad pad, StandardAxis axis, float value, float lastValue) {
        log.add("axis " + axis + " " + value + " from " + lastValue);
    }
}
