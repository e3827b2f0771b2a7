package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.EvdevScript;
import com.corvanite.input.gamepad.testing.TestLibrary;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Rumble over the fake evdev kernel: one FF_RUMBLE effect per pad, uploaded,
 * played and erased as the kernel's force-feedback core takes it. The fake
 * ends no effect by its replay length, so what ends one here is the library.
 */
class LinuxRumbleTest {
    // EvdevScript.rumble's fields.
    private static final int EFFECTS = 0, PLAYING = 1, STRONG = 2, WEAK = 3, LENGTH = 4, PLAYS = 5, STOPS = 6;

    private StandardGamepads pads;

    @BeforeAll
    static void loadLibrary() {
        TestLibrary.load();
    }

    @BeforeEach
    void startClean() {
        NativeGamepad.shutdown();
        EvdevScript.reset();
        pads = StandardGamepads.register(null);
    }

    @AfterEach
    void stop() {
        NativeGamepad.removeListener(pads);
        NativeGamepad.shutdown();
        assertEquals(0, EvdevScript.openDescriptors(), "descriptors open after shutdown");
    }

    private static void addPad(int node, boolean rumble) {
        EvdevScript.addGamepad(node, "Pad " + node, 0x045e, 0x028e,
            new int[] {EvdevScript.BTN_SOUTH, EvdevScript.BTN_EAST},
            new int[] {EvdevScript.ABS_X, -32768, 32767, 0});
        if (rumble) {
            EvdevScript.addRumble(node, 16);
        }
    }

    private StandardGamepad padOn(int node) {
        for (StandardGamepad pad : pads.devices()) {
            if (pad.name().equals("Pad " + node)) {
                return pad;
            }
        }
        throw new AssertionError("no pad on node " + node);
    }

    @Test
    void theEffectCarriesTheMagnitudesAndDurationAndIsReplacedThenErased() {
        addPad(0, true);
        NativeGamepad.init();
        StandardGamepad pad = padOn(0);
        assertTrue(pad.canRumble());

        assertTrue(pad.rumble(1f, 0.25f, 800));
        assertArrayEquals(new int[] {1, 1, 65535, 16384, 800, 1, 0}, EvdevScript.rumble(0),
            "low frequency is the strong motor");

        // The running effect is updated in its slot and played again.
        assertTrue(pad.rumble(0f, 1f, 65535));
        assertArrayEquals(new int[] {1, 1, 0, 65535, 65535, 2, 0}, EvdevScript.rumble(0));
        // Longer than a replay length can say: uploaded without one, ended by the library.
        assertTrue(pad.rumble(0.5f, 0.5f, 70_000));
        int[] state = EvdevScript.rumble(0);
        assertEquals(0, state[LENGTH]);
        NativeGamepad.processEvents();
        assertEquals(1, EvdevScript.rumble(0)[PLAYING], "long before its end");

        pad.stopRumble();
        state = EvdevScript.rumble(0);
        assertEquals(0, state[EFFECTS], "stop erases the effect");
        assertEquals(0, state[PLAYING]);
        assertEquals(1, state[STOPS]);

        assertTrue(pad.rumble(1f, 1f, 100));
        assertTrue(pad.rumble(1f, 1f, 0), "a duration of 0 stops");
        assertEquals(0, EvdevScript.rumble(0)[EFFECTS]);
        pad.stopRumble();
        assertEquals(2, EvdevScript.rumble(0)[STOPS], "a stop with nothing running writes nothing");
    }

    /** No thread: a driver that leaves the length to others is stopped by the next call after the end. */
    @Test
    void theNextCallAfterTheDurationEndsTheEffect() throws InterruptedException {
        addPad(0, true);
        addPad(1, true);
        NativeGamepad.init();
        assertTrue(padOn(0).rumble(1f, 1f, 1));
        assertTrue(padOn(1).rumble(1f, 1f, 60_000));
        Thread.sleep(20);
        assertEquals(1, EvdevScript.rumble(0)[PLAYING], "nothing runs between calls");

        NativeGamepad.processEvents();
        assertEquals(0, EvdevScript.rumble(0)[PLAYING]);
        assertEquals(0, EvdevScript.rumble(0)[EFFECTS]);
        assertEquals(1, EvdevScript.rumble(1)[PLAYING], "the other pad's rumble is not over");

        assertTrue(padOn(0).rumble(1f, 1f, 1));
        Thread.sleep(20);
        NativeGamepad.detectDevices();
        assertEquals(0, EvdevScript.rumble(0)[PLAYING], "detectDevices ends it too");
    }

    @Test
    void aPadWithoutForceFeedbackOrWithoutWriteAccessCannotRumbleButReads() {
        addPad(0, false);
        addPad(1, true);
        EvdevScript.setWriteDenied(1, true);
        Gamepads raw = Gamepads.register();
        try {
            NativeGamepad.init();
            assertEquals(2, pads.devices().size(), "both are read");
            for (int node = 0; node < 2; node++) {
                StandardGamepad pad = padOn(node);
                assertFalse(pad.canRumble(), "node " + node);
                assertFalse(pad.rumble(1f, 1f, 100), "node " + node);
                assertFalse(NativeGamepad.canRumble(pad.deviceID()), "by identifier, node " + node);
            }
            assertEquals(0, EvdevScript.rumble(1)[PLAYS]);

            EvdevScript.key(1, EvdevScript.BTN_EAST, true);
            NativeGamepad.processEvents();
            GamepadState state = raw.get(padOn(1).deviceID());
            assertTrue(state.isPressed(1), "the read-only node still reads input");
        } finally {
            NativeGamepad.removeListener(raw);
        }
    }

    @Test
    void removalAndShutdownLeaveNoEffectAndMisuseIsRefused() {
        addPad(0, true);
        addPad(1, true);
        NativeGamepad.init();
        StandardGamepad first = padOn(0);
        StandardGamepad second = padOn(1);
        assertThrows(IllegalArgumentException.class, () -> first.rumble(Float.NaN, 1f, 100));
        assertEquals(0, EvdevScript.rumble(0)[PLAYS]);
        assertTrue(first.rumble(1f, 1f, 60_000));
        assertTrue(second.rumble(1f, 1f, 60_000));

        EvdevScript.removeNode(0);
        NativeGamepad.processEvents();
        assertFalse(first.isAttached());
        assertFalse(first.rumble(1f, 1f, 100), "a removed pad");
        first.stopRumble();

        NativeGamepad.shutdown();
        int[] state = EvdevScript.rumble(1);
        assertEquals(0, state[EFFECTS], "shutdown erases the effect");
        assertEquals(0, state[PLAYING]);
    }
}
