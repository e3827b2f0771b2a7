package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.TestLibrary;
import com.corvanite.input.gamepad.testing.RestartScenario;
import com.corvanite.input.gamepad.testing.XInputScript;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The XInput backend through the Java bridge, over the scripted stand-in.
 * Every case starts stopped with nothing connected; identifiers never reset
 * in a process, so expectations are relative to the first one seen.
 */
class XInputBridgeTest {
    /** Records every notification as text, then runs the test's reaction, if any. */
    private static final class Recorder implements GamepadListener {
        final List<String> events = new ArrayList<>();
        Runnable reaction;

        private void record(String event) {
            events.add(event);
            if (reaction != null) {
                reaction.run();
            }
        }

        @Override
        public void deviceAttached(int deviceID, int numButtons, int numAxes) {
            record("attach " + deviceID + " " + numButtons + " " + numAxes);
        }

        @Override
        public void deviceRemoved(int deviceID) {
            record("remove " + deviceID);
        }

        @Override
        public void buttonDown(int deviceID, int buttonID) {
            record("down " + deviceID + " " + buttonID);
        }

        @Override
        public void buttonUp(int deviceID, int buttonID) {
            record("up " + deviceID + " " + buttonID);
        }

        @Override
        public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
            record("axis " + deviceID + " " + axisID + " " + value + " " + lastValue);
        }

        /** The events so far, forgetting them. */
        List<String> take() {
            List<String> taken = new ArrayList<>(events);
            events.clear();
            return taken;
        }
    }

    private final Recorder recorder = new Recorder();

    @BeforeEach
    void startStopped() {
        TestLibrary.load();
        NativeGamepad.shutdown();
        XInputScript.reset();
        NativeGamepad.addListener(recorder);
    }

    @AfterEach
    void stop() {
        NativeGamepad.removeListener(recorder);
        NativeGamepad.shutdown();
        XInputScript.reset();
    }

    /** Starts with a controller at each user index and returns the first identifier announced. */
    private int startWith(int... userIndexes) {
        for (int userIndex : userIndexes) {
            XInputScript.connect(userIndex);
        }
        NativeGamepad.init();
        assertEquals(userIndexes.length, recorder.events.size(), "attach notifications at init: " + recorder.events);
        int first = Integer.parseInt(recorder.events.get(0).split(" ")[1]);
        recorder.events.clear();
        return first;
    }

    @Test
    void attachCarriesButtonsBeforeAxes() {
        XInputScript.connect(2);
        NativeGamepad.init();
        assertEquals(1, recorder.events.size(), recorder.events.toString());
        String[] attach = recorder.events.get(0).split(" ");
        assertEquals("attach", attach[0]);
        assertEquals("14", attach[2], "number of buttons");
        assertEquals("6", attach[3], "number of axes");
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
        int id = startWith(0, 1);
        XInputScript.disconnect(0);
        NativeGamepad.processEvents();
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("remove " + id), recorder.take());

        XInputScript.disconnect(1);
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("remove " + (id + 1)), recorder.take());
        assertEquals(0, NativeGamepad.numDevices());
    }

    @Test
    void buttonNumbersAndAxisValuesArriveUnchanged() {
        int id = startWith(0);
        XInputScript.setButtons(0, XInputScript.Y | XInputScript.DPAD_UP);
        XInputScript.setLeftStick(0, -32768, 32767);
        XInputScript.setTriggers(0, 0, 255);
        NativeGamepad.processEvents();
        float fullLeft = -32768 / 32767f;
        assertEquals(Arrays.asList(
                "down " + id + " 0",
                "down " + id + " 13",
                "axis " + id + " 0 " + fullLeft + " " + 0f,
                "axis " + id + " 1 " + 1f + " " + 0f,
                "axis " + id + " 5 " + 1f + " " + 0f), recorder.take());

        XInputScript.setButtons(0, 0);
        XInputScript.setLeftStick(0, 1, 32767);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList(
                "up " + id + " 0",
                "up " + id + " 13",
                "axis " + id + " 0 " + (1 / 32767f) + " " + fullLeft), recorder.take());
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
            int id = pad.deviceID();
            assertTrue(pad.isPressed(10), "A held at attach: " + pad);
            assertEquals(128 / 255f, pad.axis(5), "right trigger resting away from 0: " + pad);
            assertEquals(Arrays.asList(
                    "attach " + id + " 14 6",
                    "down " + id + " 10",
                    "axis " + id + " 5 " + (128 / 255f) + " " + 0f), recorder.take());

            XInputScript.setButtons(0, 0);
            NativeGamepad.processEvents();
            assertEquals(Arrays.asList("up " + id + " 10"), recorder.take());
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
            assertEquals(Arrays.asList("attach " + pad.deviceID() + " 14 6", "down " + pad.deviceID() + " 11"),
                    recorder.take());
        } finally {
            NativeGamepad.removeListener(failing);
            NativeGamepad.removeListener(gamepads);
        }
    }

    @Test
    void exceptionReachesTheCallerAndTheRestArrivesNextCall() {
        int id = startWith(0, 1);
        IllegalStateException thrown = new IllegalStateException("listener failed");
        recorder.reaction = () -> {
            if (recorder.events.size() == 1) {
                throw thrown;
            }
        };
        XInputScript.setButtons(0, XInputScript.A | XInputScript.B);
        XInputScript.setRightStick(0, 0, -100);
        XInputScript.setButtons(1, XInputScript.X);

        assertSame(thrown, assertThrows(IllegalStateException.class, NativeGamepad::processEvents));
        assertEquals(Arrays.asList("down " + id + " 10"), recorder.take());

        recorder.reaction = null;
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList(
                "down " + id + " 11",
                "axis " + id + " 3 " + (-100 / 32767f) + " " + 0f,
                "down " + (id + 1) + " 12"), recorder.take());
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
        assertEquals(1, recorder.events.size(), recorder.events.toString());
        int id = Integer.parseInt(recorder.take().get(0).split(" ")[1]);

        recorder.reaction = null;
        NativeGamepad.detectDevices();
        assertEquals(Arrays.asList("attach " + (id + 1) + " 14 6"), recorder.take());
    }

    @Test
    void initAfterShutdownWorksAndShutdownTwiceIsHarmless() {
        int id = startWith(1);
        NativeGamepad.shutdown();
        NativeGamepad.shutdown();
        assertEquals(Arrays.asList(), recorder.take(), "no removal notifications at shutdown");

        NativeGamepad.init();
        assertEquals(Arrays.asList("attach " + (id + 1) + " 14 6"), recorder.take());
        XInputScript.setButtons(1, XInputScript.START);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down " + (id + 1) + " 4"), recorder.take());
    }

    @Test
    void shutdownFromInsideProcessEventsStopsCleanly() {
        int id = startWith(0, 1);
        recorder.reaction = NativeGamepad::shutdown;
        XInputScript.setButtons(0, XInputScript.A | XInputScript.B);
        XInputScript.setButtons(1, XInputScript.A);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down " + id + " 10"), recorder.take());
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
        RestartScenario.run(new RestartScenario.Platform() {
            @Override
            public void plugIn() {
                XInputScript.connect(2);
            }

            @Override
            public void report() {}
        });
    }

}
