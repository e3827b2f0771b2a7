package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.BackendFixture;
import com.corvanite.input.gamepad.testing.RestartScenario;
import com.corvanite.input.gamepad.testing.XInputScript;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

/** The XInput backend through the Java bridge, over the scripted stand-in. */
class XInputListenerTest extends BackendFixture {
    @Override
    protected void resetPlatform() {
        XInputScript.reset();
    }

    /** Starts with a controller at each user index, forgetting the attachments heard. */
    private void startWith(int... userIndexes) {
        for (int userIndex : userIndexes) {
            XInputScript.connect(userIndex);
        }
        NativeGamepad.init();
        assertEquals(userIndexes.length, recorder.take().size(), "attach notifications at init");
    }

    @Test
    void attachCarriesButtonsBeforeAxes() {
        XInputScript.connect(2);
        NativeGamepad.init();
        assertEquals(Arrays.asList("attach d0 b14 a6"), recorder.take());
    }

    @Test
    void numDevicesFollowsTheList() {
        XInputScript.connect(0);
        XInputScript.connect(3);
        assertEquals(0, NativeGamepad.numDevices(), "before init");
        NativeGamepad.init();
        assertEquals(2, NativeGamepad.numDevices(), "after init");
        NativeGamepad.shutdown();
        assertEquals(0, NativeGamepad.numDevices(), "after shutdown");
    }

    @Test
    void removalArrivesExactlyOnce() {
        startWith(0, 1);
        XInputScript.disconnect(0);
        NativeGamepad.processEvents();
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("remove d0"), recorder.take());

        XInputScript.disconnect(1);
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("remove d1"), recorder.take());
        assertEquals(0, NativeGamepad.numDevices());
    }

    @Test
    void buttonNumbersAndAxisValuesArriveUnchanged() {
        startWith(0);
        XInputScript.setButtons(0, XInputScript.Y | XInputScript.DPAD_UP);
        XInputScript.setLeftStick(0, -32768, 32767);
        XInputScript.setTriggers(0, 0, 255);
        NativeGamepad.processEvents();
        float fullLeft = -32768 / 32767f;
        assertEquals(Arrays.asList(
                "down d0 b0",
                "down d0 b13",
                "axis d0 a0 " + fullLeft + " " + 0f,
                "axis d0 a1 " + 1f + " " + 0f,
                "axis d0 a5 " + 1f + " " + 0f), recorder.take());

        XInputScript.setButtons(0, 0);
        XInputScript.setLeftStick(0, 1, 32767);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList(
                "up d0 b0",
                "up d0 b13",
                "axis d0 a0 " + (1 / 32767f) + " " + fullLeft), recorder.take());
    }

    @Test
    void stateHeldAtAttachShowsInGamepadStateAndItsReleaseMatches() {
        Gamepads gamepads = Gamepads.register();
        try {
            XInputScript.setButtons(0, XInputScript.A);
            XInputScript.setTriggers(0, 0, 128);
            XInputScript.connect(0);
            NativeGamepad.init();
            assertEquals(1, gamepads.devices().size());
            GamepadState pad = gamepads.devices().get(0);
            assertTrue(pad.isPressed(10), "A held at attach: " + pad);
            assertEquals(128 / 255f, pad.axis(5), "right trigger resting away from 0: " + pad);
            assertEquals(Arrays.asList(
                    "attach d0 b14 a6",
                    "down d0 b10",
                    "axis d0 a5 " + (128 / 255f) + " " + 0f), recorder.take());

            XInputScript.setButtons(0, 0);
            NativeGamepad.processEvents();
            assertEquals(Arrays.asList("up d0 b10"), recorder.take());
            assertFalse(pad.isPressed(10));
            assertEquals(128 / 255f, pad.axis(5));
        } finally {
            NativeGamepad.removeListener(gamepads);
        }
    }

    @Test
    void heldStateAfterAnExceptionInTheAttachArrivesWithTheNextPoll() {
        Gamepads gamepads = Gamepads.register();
        // After the registry, so that the registry has the attach when this throws.
        GamepadListener failing = new GamepadListener() {
            @Override
            public void deviceAttached(int deviceID, int numButtons, int numAxes) {
                throw new IllegalStateException("attach listener failed");
            }
        };
        NativeGamepad.addListener(failing);
        try {
            XInputScript.setButtons(1, XInputScript.B);
            XInputScript.connect(1);
            assertThrows(IllegalStateException.class, NativeGamepad::init);
            GamepadState pad = gamepads.devices().get(0);
            assertFalse(pad.isPressed(11), "nothing but the attach told yet: " + pad);

            NativeGamepad.removeListener(failing);
            NativeGamepad.processEvents();
            assertTrue(pad.isPressed(11), pad.toString());
            assertEquals(Arrays.asList("attach d0 b14 a6", "down d0 b11"), recorder.take());
        } finally {
            NativeGamepad.removeListener(failing);
            NativeGamepad.removeListener(gamepads);
        }
    }

    @Test
    void exceptionReachesTheCallerAndTheRestArrivesNextCall() {
        startWith(0, 1);
        IllegalStateException thrown = new IllegalStateException("listener failed");
        recorder.reaction = () -> {
            if (recorder.lines().size() == 1) {
                throw thrown;
            }
        };
        XInputScript.setButtons(0, XInputScript.A | XInputScript.B);
        XInputScript.setRightStick(0, 0, -100);
        XInputScript.setButtons(1, XInputScript.X);

        assertSame(thrown, assertThrows(IllegalStateException.class, NativeGamepad::processEvents));
        assertEquals(Arrays.asList("down d0 b10"), recorder.take());

        recorder.reaction = null;
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList(
                "down d0 b11",
                "axis d0 a3 " + (-100 / 32767f) + " " + 0f,
                "down d1 b12"), recorder.take());
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList(), recorder.take(), "nothing twice");
    }

    @Test
    void exceptionDuringInitLeavesTheOtherAttachmentsForDetection() {
        XInputScript.connect(0);
        XInputScript.connect(1);
        recorder.reaction = () -> {
            throw new IllegalArgumentException("first attach");
        };
        assertThrows(IllegalArgumentException.class, NativeGamepad::init);
        assertEquals(Arrays.asList("attach d0 b14 a6"), recorder.take());

        recorder.reaction = null;
        NativeGamepad.detectDevices();
        assertEquals(Arrays.asList("attach d1 b14 a6"), recorder.take());
    }

    @Test
    void initAfterShutdownWorksAndShutdownTwiceIsHarmless() {
        startWith(1);
        NativeGamepad.shutdown();
        NativeGamepad.shutdown();
        assertEquals(Arrays.asList(), recorder.take(), "no removal notifications at shutdown");

        NativeGamepad.init();
        assertEquals(Arrays.asList("attach d1 b14 a6"), recorder.take());
        XInputScript.setButtons(1, XInputScript.START);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down d1 b4"), recorder.take());
    }

    @Test
    void shutdownFromInsideProcessEventsStopsCleanly() {
        startWith(0, 1);
        recorder.reaction = NativeGamepad::shutdown;
        XInputScript.setButtons(0, XInputScript.A | XInputScript.B);
        XInputScript.setButtons(1, XInputScript.A);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down d0 b10"), recorder.take());
        assertEquals(0, NativeGamepad.numDevices());

        recorder.reaction = null;
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList(), recorder.take());
        NativeGamepad.init();
        List<String> again = recorder.take();
        again.removeIf(event -> !event.startsWith("attach "));
        assertEquals(2, again.size(), "both controllers announced again");
    }

    @Test
    void aRegistryMadeAfterARestartListsOnlyThePadsAnnouncedSince() {
        RestartScenario.run(() -> XInputScript.connect(2), () -> {});
    }
}
