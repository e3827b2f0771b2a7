package com.corvanite.input.gamepad.bridge;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.GamepadState;
import com.corvanite.input.gamepad.Gamepads;
import com.corvanite.input.gamepad.MappingProblem;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.StandardButton;
import com.corvanite.input.gamepad.StandardGamepad;
import com.corvanite.input.gamepad.StandardGamepads;
import org.junit.jupiter.api.Test;

/**
 * The jar's NativeGamepad over a library that binds none of the device
 * natives (one built before them, named by the application): its pads
 * attach and stay raw, with a problem saying so, and the raw view works.
 */
class FiveNativeLibraryTest {
    @Test
    void padsOfALibraryWithoutTheDeviceNativesStayRaw() {
        Gamepads raw = Gamepads.register();
        StandardGamepads standard = StandardGamepads.register(null);
        try {
            NativeGamepad.init();
            NativeGamepad.processEvents();

            GamepadState state = raw.get(7);
            assertTrue(state.isPressed(1));
            StandardGamepad pad = standard.get(7);
            assertFalse(pad.isMapped());
            assertEquals("", pad.name());
            assertFalse(pad.isPressed(StandardButton.EAST));
            assertEquals(1, standard.problems().size(), standard.problems().toString());
            assertEquals(MappingProblem.Kind.UNKNOWN_DEVICE, standard.problems().get(0).kind());
        } finally {
            NativeGamepad.removeListener(standard);
            NativeGamepad.removeListener(raw);
            NativeGamepad.shutdown();
        }
    }
}
