package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.BackendFixture;
import com.corvanite.input.gamepad.testing.HidScript;
import com.corvanite.input.gamepad.testing.RestartScenario;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.Test;

/** The HID backend through the Java bridge, over the scripted stand-in. */
class HidListenerTest extends BackendFixture {
    @Override
    protected void resetPlatform() {
        assertNull(HidScript.reset(), "CF objects leaked or misused");
    }

    /** Starts, plugs in a pad and lets detection match and announce it; returns its handle. */
    private int startWith(String elements) {
        NativeGamepad.init();
        int device = HidScript.addDevice(0x1234, 0x5678, "Pad", elements);
        assertNotEquals(0, device);
        assertEquals(0, HidScript.runLoopRunOnce(), "the application's own run of its run loop runs no library callback");
        assertEquals(0, NativeGamepad.numDevices(), "nothing is matched before the library runs its mode");
        assertEquals(List.of(), recorder.lines(), "nothing announced before detection");
        NativeGamepad.detectDevices();
        assertEquals(1, NativeGamepad.numDevices());
        return device;
    }

    /**
     * A plain loop on a thread whose run loop nobody runs, as a game loop on
     * main or a server thread has: the pads plugged in before init arrive at
     * the first detection, then their input, then a removal.
     */
    @Test
    void aPlainLoopOnAThreadOfItsOwnSeesPadsTheirInputAndARemoval() throws InterruptedException {
        List<Integer> countAfterFirstDetection = new ArrayList<>();
        AtomicReference<Throwable> failure = new AtomicReference<>();
        Thread loop = new Thread(() -> {
            try {
                int first = HidScript.addDevice(1, 2, "first", "buttons:2");
                int second = HidScript.addDevice(3, 4, "second", "axis:0:255");
                NativeGamepad.init();
                try {
                    for (int frame = 0; frame < 4; frame++) {
                        NativeGamepad.detectDevices();
                        NativeGamepad.processEvents();
                        if (frame == 0) {
                            countAfterFirstDetection.add(NativeGamepad.numDevices());
                            assertTrue(HidScript.reportValue(first, 2, 1, 10));
                            assertTrue(HidScript.reportValue(second, 1, 255, 11));
                        } else if (frame == 1) {
                            HidScript.removeDevice(first);
                        }
                    }
                } finally {
                    NativeGamepad.shutdown();
                }
            } catch (Throwable thrown) {
                failure.set(thrown);
            }
        }, "plain loop");
        loop.start();
        loop.join();
        assertNull(failure.get());
        assertEquals(List.of(2), countAfterFirstDetection);
        assertEquals(List.of("attach d0 b2 a0", "attach d1 b0 a1", "down d0 b1", "axis d1 a0 1.0 0.0", "remove d0"),
                recorder.take());
    }

    @Test
    void attachCarriesButtonsBeforeAxes() {
        startWith("hat axis:0:255 buttons:12");
        assertEquals(List.of("attach d0 b12 a3"), recorder.take());
    }

    @Test
    void hatAndAxisValuesArriveUnchanged() {
        int device = startWith("hat axis:0:255 axis:-128:127");
        recorder.take();
        assertTrue(HidScript.reportValue(device, 1, 7, 0));   // up-left
        assertTrue(HidScript.reportValue(device, 2, 128, 0));
        assertTrue(HidScript.reportValue(device, 3, -128, 0));
        NativeGamepad.processEvents();
        float middle = 128.0f / 255.0f * 2.0f - 1.0f;
        assertEquals(List.of(
                "axis d0 a0 -1.0 0.0",
                "axis d0 a1 -1.0 0.0",
                "axis d0 a2 " + middle + " 0.0",
                "axis d0 a3 -1.0 0.0"), recorder.take());
    }

    /** Inside the library's next call, never inside the application's own run of its run loop. */
    @Test
    void removalArrivesExactlyOnce() {
        int device = startWith("buttons:1");
        HidScript.removeDevice(device);
        assertEquals(0, HidScript.runLoopRunOnce());
        assertEquals(List.of("attach d0 b1 a0"), recorder.lines());
        NativeGamepad.processEvents();
        assertEquals(List.of("attach d0 b1 a0", "remove d0"), recorder.lines());
        HidScript.removeDevice(device);
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        assertEquals(List.of("attach d0 b1 a0", "remove d0"), recorder.take());
        assertEquals(0, NativeGamepad.numDevices());
    }

    @Test
    void exceptionReachesTheCallerAndTheRestArrivesNextCall() {
        int device = startWith("buttons:4");
        recorder.take();
        for (int cookie = 1; cookie <= 4; cookie++) {
            HidScript.reportValue(device, cookie, 1, 0);
        }
        recorder.reaction = () -> {
            if (recorder.lines().size() == 2) {
                throw new IllegalStateException("thrown by a listener");
            }
        };
        IllegalStateException thrown = assertThrows(IllegalStateException.class, NativeGamepad::processEvents);
        assertEquals("thrown by a listener", thrown.getMessage());
        assertEquals(List.of("down d0 b0", "down d0 b1"), recorder.lines());
        NativeGamepad.processEvents();
        assertEquals(List.of("down d0 b0", "down d0 b1", "down d0 b2", "down d0 b3"), recorder.take());
    }

    @Test
    void stateHeldAtAttachShowsInGamepadStateAndItsReleaseMatches() {
        Gamepads gamepads = Gamepads.register();
        try {
            NativeGamepad.init();
            int device = HidScript.addDevice(1, 2, "Pad", "buttons:2 axis:-128:127 hat");
            NativeGamepad.processEvents();
            assertEquals(1, NativeGamepad.numDevices(), "matched, not announced");
            assertTrue(HidScript.reportValue(device, 2, 1, 0));     // button 1 held
            assertTrue(HidScript.reportValue(device, 3, 127, 0));   // the axis at its maximum
            assertTrue(HidScript.reportValue(device, 4, 6, 0));     // the hat: left
            NativeGamepad.processEvents();
            assertEquals(List.of(), recorder.lines(), "input before the attachment");
            NativeGamepad.detectDevices();
            assertEquals(1, gamepads.devices().size());
            GamepadState pad = gamepads.devices().get(0);
            assertFalse(pad.isPressed(0));
            assertTrue(pad.isPressed(1));
            assertEquals(1.0f, pad.axis(0));
            assertEquals(-1.0f, pad.axis(1));
            assertEquals(0.0f, pad.axis(2));
            assertEquals(List.of("attach d0 b2 a3", "down d0 b1", "axis d0 a0 1.0 0.0", "axis d0 a1 -1.0 0.0"),
                    recorder.take());
            assertTrue(HidScript.reportValue(device, 2, 0, 0));
            NativeGamepad.processEvents();
            assertFalse(pad.isPressed(1));
            assertEquals(List.of("up d0 b1"), recorder.take());
        } finally {
            NativeGamepad.removeListener(gamepads);
        }
    }

    /** HID announces at detection, so that is where the rest waits. */
    @Test
    void exceptionDuringAnAttachLeavesTheOtherAttachmentsForTheNextDetection() {
        NativeGamepad.init();
        HidScript.addDevice(1, 2, "First", "buttons:1");
        HidScript.addDevice(1, 3, "Second", "buttons:1");
        recorder.reaction = () -> {
            throw new IllegalArgumentException("first attach");
        };
        assertThrows(IllegalArgumentException.class, NativeGamepad::detectDevices);
        assertEquals(List.of("attach d0 b1 a0"), recorder.take());

        recorder.reaction = null;
        NativeGamepad.detectDevices();
        assertEquals(List.of("attach d1 b1 a0"), recorder.take());
    }

    @Test
    void initAfterShutdownWorksAndShutdownTwiceIsHarmless() {
        int device = startWith("buttons:2");
        NativeGamepad.shutdown();
        NativeGamepad.shutdown();
        assertEquals(List.of("attach d0 b2 a0"), recorder.take(), "no removal notifications at shutdown");

        NativeGamepad.init();
        NativeGamepad.detectDevices();
        assertEquals(List.of("attach d1 b2 a0"), recorder.take(), "a new identifier after a restart");
        assertTrue(HidScript.reportValue(device, 2, 1, 0));
        NativeGamepad.processEvents();
        assertEquals(List.of("down d1 b1"), recorder.take());
    }

    @Test
    void shutdownFromInsideProcessEventsStopsCleanly() {
        NativeGamepad.init();
        int first = HidScript.addDevice(1, 2, "First", "buttons:2");
        int second = HidScript.addDevice(1, 3, "Second", "buttons:2");
        NativeGamepad.detectDevices();
        assertEquals(List.of("attach d0 b2 a0", "attach d1 b2 a0"), recorder.take());
        assertTrue(HidScript.reportValue(first, 1, 1, 0));
        assertTrue(HidScript.reportValue(first, 2, 1, 0));
        assertTrue(HidScript.reportValue(second, 1, 1, 0));
        recorder.reaction = NativeGamepad::shutdown;

        NativeGamepad.processEvents();
        assertEquals(List.of("down d0 b0"), recorder.take());
        assertEquals(0, NativeGamepad.numDevices());

        recorder.reaction = null;
        NativeGamepad.processEvents();
        assertEquals(List.of(), recorder.take());
        NativeGamepad.init();
        NativeGamepad.detectDevices();
        List<String> again = recorder.take();
        again.removeIf(event -> !event.startsWith("attach "));
        assertEquals(List.of("attach d2 b2 a0", "attach d3 b2 a0"), again, "both announced again");
    }

    /** Here the library lists the pad again before it announces it. */
    @Test
    void aRegistryMadeAfterARestartListsOnlyThePadsAnnouncedSince() {
        RestartScenario.run(() -> assertNotEquals(0, HidScript.addDevice(1, 2, "Pad", "buttons:2")), () -> {
            NativeGamepad.processEvents();
            assertEquals(1, NativeGamepad.numDevices(), "matched");
        });
    }
}
