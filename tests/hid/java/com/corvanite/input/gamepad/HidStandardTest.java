package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.BackendFixture;
import com.corvanite.input.gamepad.testing.HidScript;
import com.corvanite.input.gamepad.testing.XboxStyleScenario;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A HID pad on the stand-in gets the standard layout from a mapping line,
 * whose numbers follow the other library's HID numbering: buttons and axes
 * in usage order, hats apart.
 */
class HidStandardTest extends BackendFixture {
    // Cookies: the hat 1, X, Y, Z, Rx, Ry, Rz 2 to 7, buttons 1 to 11 (usages) 8 to 18.
    private static final String ELEMENTS = "hat axis:0:255 axis:0:255 axis:0:255 axis:0:255 axis:0:255 axis:0:255 "
            + "buttons:11";
    private static final int HAT = 1, X = 2, Y = 3, Z = 4, RX = 5, RY = 6, RZ = 7, FIRST_BUTTON = 8;
    // Bus 3 (USB), vendor 0x045e, product 0x028e, version 0, as 16-bit little-endian fields.
    private static final String GUID = "030000005e0400008e02000000000000";
    private static final String LINE = GUID + ",Scripted Xbox-style pad,a:b0,b:b1,x:b2,y:b3,"
            + "leftshoulder:b4,rightshoulder:b5,back:b6,start:b7,guide:b8,leftstick:b9,rightstick:b10,"
            + "leftx:a0,lefty:a1,lefttrigger:a2,rightx:a3,righty:a4,righttrigger:a5,"
            + "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,platform:Mac OS X,";
    // XInput masks of the buttons at HID button usages 1 to 11 (usage 9 is the guide, which XInput lacks).
    private static final int[] BUTTONS = {
        XboxStyleScenario.A, XboxStyleScenario.B, XboxStyleScenario.X, XboxStyleScenario.Y,
        XboxStyleScenario.LEFT_SHOULDER, XboxStyleScenario.RIGHT_SHOULDER, XboxStyleScenario.BACK,
        XboxStyleScenario.START, 0, XboxStyleScenario.LEFT_THUMB, XboxStyleScenario.RIGHT_THUMB};

    private StandardGamepads pads;
    private int handle;

    @Override
    protected void resetPlatform() {
        assertNull(HidScript.reset(), "CF objects leaked or misused");
    }

    @AfterEach
    void removePads() {
        NativeGamepad.removeListener(pads);
    }

    private StandardGamepad plugIn(MappingDatabase mappings, String name) {
        pads = StandardGamepads.register(mappings);
        NativeGamepad.init();
        handle = HidScript.addDevice(0x045e, 0x028e, name, ELEMENTS);
        assertNotEquals(0, handle);
        NativeGamepad.detectDevices();
        assertEquals(1, pads.devices().size());
        return pads.devices().get(0);
    }

    /** IOKit offers no rumble a pad could be known to take: none can, and a request does nothing. */
    @Test
    void noHidPadCanRumble() {
        StandardGamepad pad = plugIn(null, "Scripted Xbox-style pad");
        assertFalse(pad.canRumble());
        assertFalse(pad.rumble(1f, 1f, 100));
        pad.stopRumble();
        assertFalse(NativeGamepad.canRumble(pad.deviceID()));
    }

    /** The XInput-style stick value as a HID axis of 0..255 (y up becomes y down where asked). */
    private static long hidAxis(int value, boolean flip) {
        long raw = Math.round((value + 32768) * 255.0 / 65535.0);
        return flip ? 255 - raw : raw;
    }

    // Directions counted clockwise from up, 8 for none.
    private static long hatValue(XboxStyleScenario.State state) {
        boolean up = state.has(XboxStyleScenario.DPAD_UP), down = state.has(XboxStyleScenario.DPAD_DOWN);
        boolean left = state.has(XboxStyleScenario.DPAD_LEFT), right = state.has(XboxStyleScenario.DPAD_RIGHT);
        if (up) {
            return right ? 1 : left ? 7 : 0;
        }
        if (down) {
            return right ? 3 : left ? 5 : 4;
        }
        return right ? 2 : left ? 6 : 8;
    }

    private static void show(int device, XboxStyleScenario.State state) {
        assertTrue(HidScript.reportValue(device, HAT, hatValue(state), 0));
        assertTrue(HidScript.reportValue(device, X, hidAxis(state.leftX, false), 0));
        assertTrue(HidScript.reportValue(device, Y, hidAxis(state.leftY, true), 0));
        assertTrue(HidScript.reportValue(device, Z, state.leftTrigger, 0));
        assertTrue(HidScript.reportValue(device, RX, hidAxis(state.rightX, false), 0));
        assertTrue(HidScript.reportValue(device, RY, hidAxis(state.rightY, true), 0));
        assertTrue(HidScript.reportValue(device, RZ, state.rightTrigger, 0));
        for (int i = 0; i < BUTTONS.length; i++) {
            assertTrue(HidScript.reportValue(device, FIRST_BUTTON + i, state.has(BUTTONS[i]) ? 1 : 0, 0));
        }
        NativeGamepad.processEvents();
    }

    /** The line comes from a file, as a user keeps one; the name crosses as UTF-16, beyond the BMP too. */
    @Test
    void aMappingFileLineMapsTheScriptedPad(@TempDir Path folder) throws IOException {
        Path file = folder.resolve("mappings.txt");
        Files.write(file, ("# my pads\n" + LINE + "\n").getBytes("UTF-8"));
        MappingDatabase mappings = new MappingDatabase();
        assertEquals(1, mappings.load(file));
        String name = "Pad \u00fc \ud83c\udfae";
        StandardGamepad pad = plugIn(mappings, name);
        assertEquals(name, pad.name());
        assertEquals(GUID, pad.identity().guid());
        assertTrue(pad.mappingSource().contains("mappings.txt:2"), pad.mappingSource());

        XboxStyleScenario.run(state -> show(handle, state), pad);
        assertEquals(0, pads.problems().size(), "problems: " + pads.problems());
    }

    @Test
    void withoutALineTheHidPadStaysRawWithAProblem() {
        StandardGamepad pad = plugIn(new MappingDatabase(), "Pad");
        assertFalse(pad.isMapped());
        assertEquals(1, pads.problems().size());
        assertEquals(MappingProblem.Kind.UNKNOWN_DEVICE, pads.problems().get(0).kind());
        assertTrue(pads.problems().get(0).message().contains(GUID), pads.problems().get(0).message());
    }
}
