package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.BackendFixture;
import com.corvanite.input.gamepad.testing.StandardRecorder;
import com.corvanite.input.gamepad.testing.XInputScript;
import com.corvanite.input.gamepad.testing.XboxStyleScenario;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/** The standard layout of an XInput pad, from the backend's codes through the device natives. */
class XInputStandardTest extends BackendFixture {
    private StandardGamepads pads;

    @Override
    protected void resetPlatform() {
        XInputScript.reset();
    }

    @AfterEach
    void removePads() {
        NativeGamepad.removeListener(pads);
    }

    /** The Java layout names each button by the code the backend gives its number, and the axes likewise. */
    @Test
    void theJavaLayoutHasTheBackendsCodes() {
        XInputScript.connect(2);
        NativeGamepad.init();
        assertEquals(List.of("attach d0 b" + XInputLayout.BUTTONS.length + " a6"), recorder.take());
        int id = recorder.id(0);
        for (int button = 0; button < XInputLayout.BUTTONS.length; button++) {
            assertEquals(XInputLayout.BUTTONS[button], NativeGamepad.buttonCode(id, button), "button " + button);
        }
        int[] axes = {XInputLayout.LEFT_X, XInputLayout.LEFT_Y, XInputLayout.RIGHT_X, XInputLayout.RIGHT_Y,
            XInputLayout.LEFT_TRIGGER, XInputLayout.RIGHT_TRIGGER};
        for (int axis = 0; axis < axes.length; axis++) {
            assertEquals(axes[axis], NativeGamepad.axisCode(id, axis), "axis " + axis);
        }
    }

    /** XInput's fixed layout needs no mapping line. */
    @Test
    void aScriptedPadReadsTheStandardLayout() {
        pads = StandardGamepads.register(null);
        XInputScript.connect(1);
        NativeGamepad.init();
        assertEquals(1, pads.devices().size());
        StandardGamepad pad = pads.devices().get(0);
        assertEquals("XInput Gamepad", pad.name());
        assertEquals("XInput layout", pad.mappingSource());

        XboxStyleScenario.run(state -> {
            XInputScript.setButtons(1, state.buttons);
            XInputScript.setLeftStick(1, state.leftX, state.leftY);
            XInputScript.setRightStick(1, state.rightX, state.rightY);
            XInputScript.setTriggers(1, state.leftTrigger, state.rightTrigger);
            NativeGamepad.processEvents();
        }, pad);
        assertEquals(0, pads.problems().size(), "problems: " + pads.problems());
    }

    /** A line for the xinput GUID corrects the fixed layout: here A and B swap places. */
    @Test
    void aMappingLineForXInputWinsOverTheFixedLayout() {
        MappingDatabase mappings = new MappingDatabase();
        assertEquals(1, mappings.add("xinput,Swapped,a:b1,b:b0,platform:Windows,"));
        pads = StandardGamepads.register(mappings);
        XInputScript.connect(0);
        NativeGamepad.init();
        StandardGamepad pad = pads.devices().get(0);

        XInputScript.setButtons(0, XInputScript.A);
        NativeGamepad.processEvents();
        assertEquals(true, pad.isPressed(StandardButton.EAST));
        assertEquals(false, pad.isPressed(StandardButton.SOUTH));
    }

    /**
     * Registered after init, a registry takes over the pads announced before
     * it existed at its first read, with what they hold, and its listeners
     * hear them as the library would have told them; a pad removed in the
     * meantime is not taken over.
     */
    @Test
    void aRegistryAddedAfterInitTakesOverThePadsAnnouncedBefore() {
        XInputScript.connect(0);
        XInputScript.connect(3);
        XInputScript.setButtons(3, XInputScript.A);
        XInputScript.setTriggers(3, 0, 255);
        NativeGamepad.init();
        pads = StandardGamepads.register(null);
        StandardRecorder heard = new StandardRecorder();
        pads.addListener(heard);
        XInputScript.disconnect(0);
        NativeGamepad.processEvents();

        pads.startFrame();
        assertEquals(1, pads.devices().size());
        StandardGamepad pad = pads.devices().get(0);
        assertEquals(List.of("attach " + pad.deviceID(), "down SOUTH", "axis RIGHT_TRIGGER 1.0 from 0.0"), heard.log);
        assertTrue(pad.isPressed(StandardButton.SOUTH));
        assertEquals(1f, pad.axis(StandardAxis.RIGHT_TRIGGER));

        XInputScript.setButtons(3, 0);
        NativeGamepad.processEvents();
        assertFalse(pad.isPressed(StandardButton.SOUTH));
        assertTrue(pad.releasedThisFrame(StandardButton.SOUTH));
        assertEquals(List.of("attach " + pad.deviceID(), "down SOUTH", "axis RIGHT_TRIGGER 1.0 from 0.0", "up SOUTH"),
                heard.log);
    }

    /**
     * A listener that reads the registry while it hears the takeover starts no
     * second one inside it: each pad is still heard attached and then with
     * what it holds, one pad after the other.
     */
    @Test
    void aListenerReadingTheRegistryDuringTheTakeoverHearsEachPadInTurn() {
        XInputScript.connect(0);
        XInputScript.connect(1);
        XInputScript.setButtons(0, XInputScript.A);
        XInputScript.setButtons(1, XInputScript.B);
        NativeGamepad.init();
        pads = StandardGamepads.register(null);
        StandardRecorder heard = new StandardRecorder();
        pads.addListener(heard);
        pads.addListener(new StandardGamepadListener() {
            @Override
            public void deviceAttached(StandardGamepad pad) {
                pads.devices();
            }
        });

        pads.startFrame();

        List<StandardGamepad> both = pads.devices();
        assertEquals(2, both.size());
        assertEquals(List.of("attach " + both.get(0).deviceID(), "down SOUTH", "attach " + both.get(1).deviceID(),
                "down EAST"), heard.log);
    }
}
