package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.EventRecorder;
import com.corvanite.input.gamepad.testing.TestLibrary;
import com.corvanite.input.gamepad.testing.XInputScript;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The listener API and the state view fed by the library over the XInput stand-in. */
class NativeDeliveryTest {
    private final Gamepads gamepads = new Gamepads();
    private final List<String> log = new ArrayList<>();
    private int firstID = -1;
    private final GamepadListener firstAttach = new GamepadListener() {
        @Override
        public void deviceAttached(int deviceID, int numButtons, int numAxes) {
            if (firstID < 0) {
                firstID = deviceID;
            }
        }
    };
    private GamepadListener recorder;

    @BeforeEach
    void start() {
        TestLibrary.load();
        XInputScript.reset();
    }

    @AfterEach
    void stop() {
        NativeGamepad.shutdown();
        XInputScript.reset();
        NativeGamepad.removeListener(firstAttach);
        NativeGamepad.removeListener(gamepads);
        if (recorder != null) {
            NativeGamepad.removeListener(recorder);
        }
    }

    /** Connects the user indexes and starts the library; returns the first new identifier. */
    private int startWith(int... userIndexes) {
        for (int userIndex : userIndexes) {
            XInputScript.connect(userIndex);
        }
        NativeGamepad.addListener(firstAttach);
        NativeGamepad.addListener(gamepads);
        NativeGamepad.init();
        return firstID;
    }

    @Test
    void statesFollowAttachmentsInputAndRemoval() {
        int first = startWith(0, 2);
        assertEquals(2, NativeGamepad.numDevices());
        assertEquals(2, gamepads.devices().size());
        GamepadState pad0 = gamepads.devices().get(0);
        GamepadState pad2 = gamepads.devices().get(1);
        assertEquals(first, pad0.deviceID());
        assertEquals(first + 1, pad2.deviceID());
        assertEquals(14, pad0.numButtons());
        assertEquals(6, pad0.numAxes());

        XInputScript.setLeftStick(0, -32768, 32767);
        XInputScript.setTriggers(0, 255, 0);
        XInputScript.setButtons(0, XInputScript.START | XInputScript.Y);
        XInputScript.setRightStick(2, 16384, 0);
        NativeGamepad.processEvents();

        assertEquals(-32768 / 32767f, pad0.axis(0));
        assertEquals(1f, pad0.axis(1));
        assertEquals(1f, pad0.axis(4));
        assertEquals(0f, pad0.axis(5));
        assertTrue(pad0.isPressed(4), "START is button 4");
        assertTrue(pad0.isPressed(13), "Y is button 13");
        assertFalse(pad0.isPressed(10));
        assertEquals(16384 / 32767f, pad2.axis(2));
        assertEquals(0f, pad2.axis(0));

        XInputScript.disconnect(0);
        NativeGamepad.processEvents();

        assertNull(gamepads.get(first));
        assertFalse(pad0.isAttached());
        assertEquals(Collections.singletonList(pad2), gamepads.devices());
        assertEquals(1, NativeGamepad.numDevices());
    }

    @Test
    void registryAddedAfterInitTakesOverThePadsAndTheirControlsAndCatchesUpWhenAddedAgain() {
        XInputScript.connect(0);
        XInputScript.connect(1);
        NativeGamepad.addListener(firstAttach);
        NativeGamepad.init();
        XInputScript.setButtons(0, XInputScript.A);
        XInputScript.setLeftStick(0, 0, 32767);
        NativeGamepad.processEvents();

        Gamepads late = Gamepads.register();
        try {
            GamepadState pad0 = late.get(firstID);
            GamepadState pad1 = late.get(firstID + 1);
            assertEquals(Arrays.asList(pad0, pad1), late.devices());
            assertEquals(14, pad0.numButtons());
            assertTrue(pad0.isPressed(10), "A is button 10");
            assertEquals(1f, pad0.axis(1));
            // It took over where the controls are, not what happened before it came.
            assertFalse(pad0.pressedThisFrame(10));

            // Away for a while: a pad leaves, another comes and is pressed.
            NativeGamepad.removeListener(late);
            XInputScript.disconnect(1);
            NativeGamepad.processEvents();
            XInputScript.connect(2);
            NativeGamepad.detectDevices();
            XInputScript.setButtons(2, XInputScript.B);
            NativeGamepad.processEvents();
            NativeGamepad.addListener(late);

            assertNull(late.get(firstID + 1));
            assertFalse(pad1.isAttached());
            assertSame(pad0, late.get(firstID));
            assertTrue(late.get(firstID + 2).isPressed(11), "B is button 11");
            assertEquals(2, late.devices().size());
        } finally {
            NativeGamepad.removeListener(late);
        }
    }

    @Test
    void registriesAddedAfterAShutdownListOnlyTheDevicesOfTheNewStart() {
        int first = startWith(0, 1);
        NativeGamepad.shutdown();
        Gamepads early = Gamepads.register();
        NativeGamepad.init();
        Gamepads late = Gamepads.register();
        try {
            for (Gamepads registry : Arrays.asList(early, late)) {
                assertEquals(2, registry.devices().size());
                assertNull(registry.get(first));
                assertNull(registry.get(first + 1));
                assertEquals(first + 2, registry.devices().get(0).deviceID());
            }
        } finally {
            NativeGamepad.removeListener(early);
            NativeGamepad.removeListener(late);
        }
    }

    @Test
    void listenerExceptionReachesTheCallerAndTheRestArrivesWithTheNextCall() {
        int first = startWith(1);
        RuntimeException thrown = new RuntimeException("listener failed");
        GamepadListener throwOnce = new GamepadListener() {
            private boolean done;

            @Override
            public void buttonDown(int deviceID, int buttonID) {
                if (!done) {
                    done = true;
                    throw thrown;
                }
            }
        };
        NativeGamepad.addListener(throwOnce);
        recorder = new EventRecorder("after", log);
        NativeGamepad.addListener(recorder);
        try {
            XInputScript.setButtons(1, XInputScript.A | XInputScript.B);
            XInputScript.setTriggers(1, 0, 255);

            assertSame(thrown, assertThrows(RuntimeException.class, NativeGamepad::processEvents));
            // Button 10 reached the listener after the throwing one too; the
            // library delivered nothing after it.
            assertEquals(Arrays.asList("after down d0 b10"), log);

            log.clear();
            NativeGamepad.processEvents();
            assertEquals(Arrays.asList("after down d0 b11", "after axis d0 a5 1.0 0.0"), log);
            GamepadState pad = gamepads.get(first);
            assertTrue(pad.isPressed(10));
            assertTrue(pad.isPressed(11));
            assertEquals(1f, pad.axis(5));

            log.clear();
            NativeGamepad.processEvents();
            assertEquals(Collections.emptyList(), log);
        } finally {
            NativeGamepad.removeListener(throwOnce);
        }
    }
}
