package com.corvanite.input.gamepad.hid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.GamepadListener;
import com.corvanite.input.gamepad.GamepadState;
import com.corvanite.input.gamepad.Gamepads;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.testing.HidScript;
import com.corvanite.input.gamepad.testing.RestartScenario;
import com.corvanite.input.gamepad.testing.TestLibrary;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The HID backend over the stand-in, seen from Java through the bridge. */
class HidBackendTest {
    /** Records every notification as a short text, in order. */
    private static final class Recorder implements GamepadListener {
        final List<String> events = new ArrayList<>();
        Runnable onButtonDown = () -> {};

        @Override
        public void deviceAttached(int deviceID, int numButtons, int numAxes) {
            events.add("attach " + deviceID + " " + numButtons + " " + numAxes);
        }

        @Override
        public void deviceRemoved(int deviceID) {
            events.add("remove " + deviceID);
        }

        @Override
        public void buttonDown(int deviceID, int buttonID) {
            events.add("down " + deviceID + " " + buttonID);
            onButtonDown.run();
        }

        @Override
        public void buttonUp(int deviceID, int buttonID) {
            events.add("up " + deviceID + " " + buttonID);
        }

        @Override
        public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
            events.add("axis " + deviceID + " " + axisID + " " + value + " " + lastValue);
        }
    }

    private Recorder recorder;

    @BeforeAll
    static void loadLibrary() {
        TestLibrary.load();
    }

    @BeforeEach
    void start() {
        assertNull(HidScript.reset());
        recorder = new Recorder();
        NativeGamepad.addListener(recorder);
        NativeGamepad.init();
    }

    @AfterEach
    void stop() {
        NativeGamepad.shutdown();
        NativeGamepad.removeListener(recorder);
        assertNull(HidScript.reset(), "CF objects leaked or misused");
    }

    /** Plugs in a pad, lets the run loop match it, and returns its identifier after detection. */
    private int attach(String elements, List<String> expectedAttach) {
        assertNotEquals(0, HidScript.addDevice(0x1234, 0x5678, "Pad", elements));
        assertEquals(0, NativeGamepad.numDevices(), "nothing is matched before the run loop runs");
        assertEquals(1, HidScript.runLoopRunOnce());
        assertEquals(1, NativeGamepad.numDevices());
        assertTrue(recorder.events.isEmpty());
        NativeGamepad.detectDevices();
        assertEquals(1, recorder.events.size());
        String[] words = recorder.events.get(0).split(" ");
        expectedAttach.add(recorder.events.get(0));
        return Integer.parseInt(words[1]);
    }

    @Test
    void attachCarriesButtonsBeforeAxes() {
        List<String> attached = new ArrayList<>();
        int id = attach("hat axis:0:255 buttons:12", attached);
        assertEquals(List.of("attach " + id + " 12 3"), attached);
    }

    @Test
    void hatAndAxisValuesArriveUnchanged() {
        int device = HidScript.addDevice(1, 2, "Pad", "hat axis:0:255 axis:-128:127");
        HidScript.runLoopRunOnce();
        NativeGamepad.detectDevices();
        int id = Integer.parseInt(recorder.events.get(0).split(" ")[1]);
        recorder.events.clear();
        assertTrue(HidScript.reportValue(device, 1, 7, 0));   // up-left
        assertTrue(HidScript.reportValue(device, 2, 128, 0));
        assertTrue(HidScript.reportValue(device, 3, -128, 0));
        HidScript.runLoopRunOnce();
        NativeGamepad.processEvents();
        float middle = 128.0f / 255.0f * 2.0f - 1.0f;
        assertEquals(List.of(
                "axis " + id + " 0 -1.0 0.0",
                "axis " + id + " 1 -1.0 0.0",
                "axis " + id + " 2 " + middle + " 0.0",
                "axis " + id + " 3 -1.0 0.0"), recorder.events);
    }

    @Test
    void removalFromTheRunLoopArrivesOnce() {
        int device = HidScript.addDevice(1, 2, null, "buttons:1");
        HidScript.runLoopRunOnce();
        NativeGamepad.detectDevices();
        int id = Integer.parseInt(recorder.events.get(0).split(" ")[1]);
        HidScript.removeDevice(device);
        assertEquals(1, HidScript.runLoopRunOnce());
        HidScript.removeDevice(device);
        HidScript.runLoopRunOnce();
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        assertEquals(List.of("attach " + id + " 1 0", "remove " + id), recorder.events);
        assertEquals(0, NativeGamepad.numDevices());
    }

    @Test
    void javaExceptionLeavesTheRestQueued() {
        int device = HidScript.addDevice(1, 2, "Pad", "buttons:4");
        HidScript.runLoopRunOnce();
        NativeGamepad.detectDevices();
        int id = Integer.parseInt(recorder.events.get(0).split(" ")[1]);
        recorder.events.clear();
        for (int cookie = 1; cookie <= 4; cookie++) {
            HidScript.reportValue(device, cookie, 1, 0);
        }
        HidScript.runLoopRunOnce();
        recorder.onButtonDown = () -> {
            if (recorder.events.size() == 2) {
                throw new IllegalStateException("thrown by a listener");
            }
        };
        IllegalStateException thrown = assertThrows(IllegalStateException.class, NativeGamepad::processEvents);
        assertEquals("thrown by a listener", thrown.getMessage());
        assertEquals(List.of("down " + id + " 0", "down " + id + " 1"), recorder.events);
        NativeGamepad.processEvents();
        assertEquals(List.of("down " + id + " 0", "down " + id + " 1", "down " + id + " 2", "down " + id + " 3"), recorder.events);
    }

    @Test
    void stateHeldBeforeTheAttachShowsFromTheAttach() {
        Gamepads gamepads = new Gamepads();
        NativeGamepad.addListener(gamepads);
        try {
            int device = HidScript.addDevice(1, 2, "Pad", "buttons:2 axis:-128:127 hat");
            HidScript.runLoopRunOnce();
            assertTrue(HidScript.reportValue(device, 2, 1, 0));     // button 1 held
            assertTrue(HidScript.reportValue(device, 3, 127, 0));   // the axis at its maximum
            assertTrue(HidScript.reportValue(device, 4, 6, 0));     // the hat: left
            HidScript.runLoopRunOnce();
            NativeGamepad.processEvents();
            assertEquals(List.of(), recorder.events, "input before the attachment");
            NativeGamepad.detectDevices();
            assertEquals(1, gamepads.devices().size());
            GamepadState pad = gamepads.devices().get(0);
            int id = pad.deviceID();
            assertFalse(pad.isPressed(0));
            assertTrue(pad.isPressed(1));
            assertEquals(1.0f, pad.axis(0));
            assertEquals(-1.0f, pad.axis(1));
            assertEquals(0.0f, pad.axis(2));
            assertEquals(List.of("attach " + id + " 2 3", "down " + id + " 1",
                    "axis " + id + " 0 1.0 0.0", "axis " + id + " 1 -1.0 0.0"), recorder.events);
            assertTrue(HidScript.reportValue(device, 2, 0, 0));
            HidScript.runLoopRunOnce();
            NativeGamepad.processEvents();
            assertFalse(pad.isPressed(1));
            assertEquals("up " + id + " 1", recorder.events.get(recorder.events.size() - 1));
        } finally {
            NativeGamepad.removeListener(gamepads);
        }
    }

    /** Here the library lists the pad again before it announces it. */
    @Test
    void aRegistryMadeAfterARestartListsOnlyThePadsAnnouncedSince() {
        NativeGamepad.shutdown();
        RestartScenario.run(new RestartScenario.Platform() {
            @Override
            public void plugIn() {
                assertNotEquals(0, HidScript.addDevice(1, 2, "Pad", "buttons:2"));
            }

            @Override
            public void report() {
                HidScript.runLoopRunOnce();
                assertEquals(1, NativeGamepad.numDevices(), "matched");
            }
        });
    }

}
