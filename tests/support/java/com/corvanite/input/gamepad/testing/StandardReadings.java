package com.corvanite.input.gamepad.testing;

import com.corvanite.input.gamepad.StandardButton;
import com.corvanite.input.gamepad.StandardGamepad;
import java.util.EnumSet;
import java.util.Set;

/** What a standard view reads, in forms that assertions compare. */
public final class StandardReadings {
    private StandardReadings() {}

    /** The buttons the view has down. */
    public static Set<StandardButton> pressed(StandardGamepad view) {
        Set<StandardButton> pressed = EnumSet.noneOf(StandardButton.class);
        for (StandardButton button : StandardButton.values()) {
            if (view.isPressed(button)) {
                pressed.add(button);
            }
        }
        return pressed;
    }
}
