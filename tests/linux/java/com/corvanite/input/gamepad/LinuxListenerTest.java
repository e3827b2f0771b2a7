package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.BackendFixture;
import com.corvanite.input.gamepad.testing.EvdevScript;
import com.corvanite.input.gamepad.testing.RestartScenario;
import java.util.Arrays;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/** The evdev backend through the Java bridge, over the fake kernel. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class LinuxListenerTest extends BackendFixture {
    @Override
    protected void resetPlatform() {
        assertEquals(0, EvdevScript.openDescriptors(), "descriptors open after shutdown");
        EvdevScript.reset();
    }

    private static void addPad(int node, String name) {
        EvdevScript.addGamepad(node, name, 0x045e, 0x028e,
            new int[] {EvdevScript.BTN_SOUTH, EvdevScript.BTN_EAST, EvdevScript.BTN_START},
            new int[] {
                EvdevScript.ABS_X, -127, 127, 0,
                EvdevScript.ABS_RZ, -32767, 32767, 0,
                EvdevScript.ABS_HAT0X, -1, 1, 0,
            });
    }

    @Test
    @Order(1)
    void numDevicesIsZeroBeforeInit() {
        addPad(0, "Pad");
        assertEquals(0, NativeGamepad.numDevices());
    }

    @Test
    void attachCarriesButtonsBeforeAxes() {
        addPad(4, "Later node");
        EvdevScript.addGamepad(1, "Earlier node", 0, 0, new int[] {EvdevScript.BTN_SOUTH}, new int[0]);

        NativeGamepad.init();

        assertEquals(Arrays.asList("attach d0 b1 a0", "attach d1 b3 a3"), recorder.take());
        assertEquals(2, NativeGamepad.numDevices());
    }

    @Test
    void buttonNumbersAndAxisValuesArriveUnchanged() {
        addPad(0, "Pad");
        NativeGamepad.init();
        recorder.take();

        EvdevScript.key(0, EvdevScript.BTN_START, true);
        EvdevScript.axis(0, EvdevScript.ABS_X, 127);
        EvdevScript.axis(0, EvdevScript.ABS_RZ, -32767);
        EvdevScript.axis(0, EvdevScript.ABS_HAT0X, -1);
        EvdevScript.key(0, EvdevScript.BTN_START, false);
        NativeGamepad.processEvents();

        assertEquals(Arrays.asList("down d0 b2", "axis d0 a0 1.0 0.0", "axis d0 a1 -1.0 0.0", "axis d0 a2 -1.0 0.0",
            "up d0 b2"), recorder.take());
    }

    @Test
    void removalArrivesExactlyOnce() {
        addPad(0, "First");
        addPad(1, "Second");
        NativeGamepad.init();
        recorder.take();

        EvdevScript.removeNode(0);
        NativeGamepad.processEvents();
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        NativeGamepad.detectDevices();

        assertEquals(Arrays.asList("remove d0"), recorder.take());
        assertEquals(1, NativeGamepad.numDevices());
    }

    @Test
    void exceptionReachesTheCallerAndTheRestArrivesNextCall() {
        addPad(0, "Pad");
        NativeGamepad.init();
        recorder.take();
        EvdevScript.key(0, EvdevScript.BTN_SOUTH, true);
        EvdevScript.key(0, EvdevScript.BTN_EAST, true);
        recorder.reaction = () -> {
            recorder.reaction = null;
            throw new IllegalStateException("listener failed");
        };

        assertThrows(IllegalStateException.class, NativeGamepad::processEvents);
        assertEquals(Arrays.asList("down d0 b0"), recorder.take());

        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down d0 b1"), recorder.take());
    }

    @Test
    void hotPlugIsAnnouncedByDetectDevices() {
        NativeGamepad.init();
        assertEquals(0, NativeGamepad.numDevices());

        addPad(3, "Plugged");
        NativeGamepad.detectDevices();

        assertEquals(Arrays.asList("attach d0 b3 a3"), recorder.take());
        assertEquals(1, NativeGamepad.numDevices());
    }

    @Test
    void exceptionDuringInitLeavesTheOtherAttachmentsForDetection() {
        addPad(0, "First");
        addPad(1, "Second");
        recorder.reaction = () -> {
            throw new IllegalArgumentException("first attach");
        };

        assertThrows(IllegalArgumentException.class, NativeGamepad::init);
        assertEquals(Arrays.asList("attach d0 b3 a3"), recorder.take());

        recorder.reaction = null;
        NativeGamepad.detectDevices();
        assertEquals(Arrays.asList("attach d1 b3 a3"), recorder.take());
    }

    @Test
    void initAfterShutdownWorksAndShutdownTwiceIsHarmless() {
        addPad(0, "Pad");
        NativeGamepad.init();
        NativeGamepad.shutdown();
        NativeGamepad.shutdown();
        assertEquals(Arrays.asList("attach d0 b3 a3"), recorder.take(), "no removal notifications at shutdown");

        NativeGamepad.init();
        assertEquals(Arrays.asList("attach d1 b3 a3"), recorder.take(), "a new identifier after a restart");
        EvdevScript.key(0, EvdevScript.BTN_START, true);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down d1 b2"), recorder.take());
    }

    @Test
    void shutdownFromInsideProcessEventsStopsCleanly() {
        addPad(0, "First");
        addPad(1, "Second");
        NativeGamepad.init();
        recorder.take();
        EvdevScript.key(0, EvdevScript.BTN_SOUTH, true);
        EvdevScript.key(0, EvdevScript.BTN_EAST, true);
        EvdevScript.key(1, EvdevScript.BTN_SOUTH, true);
        recorder.reaction = NativeGamepad::shutdown;

        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down d0 b0"), recorder.take());
        assertEquals(0, NativeGamepad.numDevices());
        assertEquals(0, EvdevScript.openDescriptors());

        recorder.reaction = null;
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList(), recorder.take());
        NativeGamepad.init();
        assertEquals(Arrays.asList("attach d2 b3 a3", "down d2 b0", "down d2 b1", "attach d3 b3 a3", "down d3 b0"),
            recorder.take(), "both announced again, with the buttons still held");
    }

    @Test
    void stateHeldAtAttachShowsInGamepadStateAndItsReleaseMatches() {
        EvdevScript.addGamepad(0, "Held", 0x054c, 0x09cc,
            new int[] {EvdevScript.BTN_SOUTH, EvdevScript.BTN_EAST},
            new int[] {EvdevScript.ABS_X, -127, 127, 0, EvdevScript.ABS_Z, 0, 255, 0});
        EvdevScript.setState(0, EvdevScript.EV_KEY, EvdevScript.BTN_EAST, 1);
        Gamepads gamepads = Gamepads.register();
        try {
            NativeGamepad.init();

            assertEquals(Arrays.asList("attach d0 b2 a2", "down d0 b1", "axis d0 a1 -1.0 0.0"), recorder.take());
            GamepadState pad = gamepads.devices().get(0);
            assertFalse(pad.isPressed(0));
            assertTrue(pad.isPressed(1), "held while plugged in");
            assertEquals(0.0f, pad.axis(0));
            assertEquals(-1.0f, pad.axis(1), "a trigger rests at -1");

            EvdevScript.key(0, EvdevScript.BTN_EAST, false);
            NativeGamepad.processEvents();
            assertEquals(Arrays.asList("up d0 b1"), recorder.take());
            assertFalse(pad.isPressed(1));
        } finally {
            NativeGamepad.removeListener(gamepads);
        }
    }

    @Test
    void aRegistryMadeAfterARestartListsOnlyThePadsAnnouncedSince() {
        RestartScenario.run(() -> addPad(2, "Pad"), () -> {});
    }
}
