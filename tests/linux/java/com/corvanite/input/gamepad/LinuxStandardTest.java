package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.corvanite.input.gamepad.testing.BackendFixture;
import com.corvanite.input.gamepad.testing.EvdevScript;
import com.corvanite.input.gamepad.testing.XboxStyleScenario;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/** An Xbox-style pad whose driver follows the kernel's gamepad layout, mapped from its codes alone. */
class LinuxStandardTest extends BackendFixture {
    private static final int NODE = 3;
    private static final int BTN_TL = 0x136, BTN_TR = 0x137, BTN_SELECT = 0x13a, BTN_MODE = 0x13c;
    private static final int BTN_THUMBL = 0x13d, BTN_THUMBR = 0x13e;
    private static final int ABS_RX = 0x03, ABS_RY = 0x04;
    // Key codes and the XInput masks they stand for (the guide has none). Like
    // the kernel's driver of these pads, it sends the buttons labelled X and Y
    // (left and top) as 0x133 and 0x134, whose other names are BTN_NORTH and BTN_WEST.
    private static final int[][] KEYS = {
        {EvdevScript.BTN_SOUTH, XboxStyleScenario.A}, {EvdevScript.BTN_EAST, XboxStyleScenario.B},
        {EvdevScript.BTN_NORTH, XboxStyleScenario.X}, {EvdevScript.BTN_WEST, XboxStyleScenario.Y},
        {BTN_TL, XboxStyleScenario.LEFT_SHOULDER}, {BTN_TR, XboxStyleScenario.RIGHT_SHOULDER},
        {BTN_SELECT, XboxStyleScenario.BACK}, {EvdevScript.BTN_START, XboxStyleScenario.START}, {BTN_MODE, 0},
        {BTN_THUMBL, XboxStyleScenario.LEFT_THUMB}, {BTN_THUMBR, XboxStyleScenario.RIGHT_THUMB},
    };

    private StandardGamepads pads;

    @Override
    protected void resetPlatform() {
        assertEquals(0, EvdevScript.openDescriptors(), "descriptors open after shutdown");
        EvdevScript.reset();
    }

    @AfterEach
    void removePads() {
        NativeGamepad.removeListener(pads);
    }

    // As the kernel's driver for these pads reports them: sticks of 16 bits, triggers of 8, the d-pad a hat.
    // Its vendor and product are in no mapping line, the shipped table's included.
    private static void addXboxStylePad(String name) {
        int[] keys = new int[KEYS.length];
        for (int i = 0; i < KEYS.length; i++) {
            keys[i] = KEYS[i][0];
        }
        EvdevScript.addGamepad(NODE, name, 0x1209, 0x7a01, keys, new int[] {
            EvdevScript.ABS_X, -32768, 32767, 0,
            EvdevScript.ABS_Y, -32768, 32767, 0,
            EvdevScript.ABS_Z, 0, 255, 0,
            ABS_RX, -32768, 32767, 0,
            ABS_RY, -32768, 32767, 0,
            EvdevScript.ABS_RZ, 0, 255, 0,
            EvdevScript.ABS_HAT0X, -1, 1, 0,
            EvdevScript.ABS_HAT0Y, -1, 1, 0,
        });
    }

    private static void send(int type, int code, int value) {
        EvdevScript.event(NODE, type, code, value, 1, 0);
    }

    // The kernel's y grows downwards.
    private static int down(int up) {
        return Math.min(-up, 32767);
    }

    private static void show(XboxStyleScenario.State state) {
        for (int[] key : KEYS) {
            send(EvdevScript.EV_KEY, key[0], state.has(key[1]) ? 1 : 0);
        }
        send(EvdevScript.EV_ABS, EvdevScript.ABS_X, state.leftX);
        send(EvdevScript.EV_ABS, EvdevScript.ABS_Y, down(state.leftY));
        send(EvdevScript.EV_ABS, EvdevScript.ABS_Z, state.leftTrigger);
        send(EvdevScript.EV_ABS, ABS_RX, state.rightX);
        send(EvdevScript.EV_ABS, ABS_RY, down(state.rightY));
        send(EvdevScript.EV_ABS, EvdevScript.ABS_RZ, state.rightTrigger);
        int x = state.has(XboxStyleScenario.DPAD_LEFT) ? -1 : state.has(XboxStyleScenario.DPAD_RIGHT) ? 1 : 0;
        int y = state.has(XboxStyleScenario.DPAD_UP) ? -1 : state.has(XboxStyleScenario.DPAD_DOWN) ? 1 : 0;
        send(EvdevScript.EV_ABS, EvdevScript.ABS_HAT0X, x);
        send(EvdevScript.EV_ABS, EvdevScript.ABS_HAT0Y, y);
        send(EvdevScript.EV_SYN, EvdevScript.SYN_REPORT, 0);
        NativeGamepad.processEvents();
    }

    /** The name crosses from the node's UTF-8 as the same text. */
    @Test
    void aScriptedPadReadsTheStandardLayout() {
        String name = "Manette \u00e9tendue";
        addXboxStylePad(name);
        pads = StandardGamepads.register(null);
        NativeGamepad.init();
        assertEquals(1, pads.devices().size());
        StandardGamepad pad = pads.devices().get(0);
        assertEquals(name, pad.name());
        assertEquals("kernel gamepad layout", pad.mappingSource());
        // Bus 3 (USB), vendor, product, version 0: the GUID a mapping line for this pad would carry.
        assertEquals("0300000009120000017a000000000000", pad.identity().guid());

        XboxStyleScenario.run(LinuxStandardTest::show, pad);
        assertEquals(0, pads.problems().size(), "problems: " + pads.problems());
    }

    /**
     * A node's name is bytes; here the script's modified UTF-8 gives it bytes
     * that are not UTF-8 (C0 80 for U+0000, a surrogate pair as two
     * three-byte sequences): each such byte arrives as U+FFFD, the rest intact.
     */
    @Test
    void aNameThatIsNotUtf8ArrivesWithReplacementCharacters() {
        addXboxStylePad("Pad \u0000 \ud83c\udfae!");
        pads = StandardGamepads.register(null);
        NativeGamepad.init();
        String replaced2 = "\ufffd\ufffd";
        assertEquals("Pad " + replaced2 + " " + replaced2 + replaced2 + replaced2 + "!",
                pads.devices().get(0).name());
    }
}
