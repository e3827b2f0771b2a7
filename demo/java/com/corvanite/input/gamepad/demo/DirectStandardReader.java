package com.corvanite.input.gamepad.demo;

import com.corvanite.input.gamepad.MappingProblem;
import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;
import com.corvanite.input.gamepad.StandardGamepad;
import com.corvanite.input.gamepad.StandardGamepads;
import java.util.ArrayList;
import java.util.List;

/** The standard view of the library this class was loaded with, as an application reads it. */
final class DirectStandardReader implements StandardReader {
    private final StandardGamepads pads;

    DirectStandardReader(StandardGamepads pads) {
        this.pads = pads;
    }

    @Override
    public String read(int deviceID, boolean[] buttons, boolean[] present, float[] axes) {
        StandardGamepad pad = pads.get(deviceID);
        if (pad == null || !pad.isMapped()) {
            return null;
        }
        for (StandardButton button : StandardButton.values()) {
            buttons[button.ordinal()] = pad.isPressed(button);
            present[button.ordinal()] = pad.has(button);
        }
        for (StandardAxis axis : StandardAxis.values()) {
            axes[axis.ordinal()] = pad.axis(axis);
        }
        return pad.mappingSource();
    }

    @Override
    public List<String> takeProblems() {
        List<String> taken = new ArrayList<>();
        for (MappingProblem problem : pads.problems()) {
            taken.add(problem.message());
        }
        pads.clearProblems();
        return taken;
    }
}
