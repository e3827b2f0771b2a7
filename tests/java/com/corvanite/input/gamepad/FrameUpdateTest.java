package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.TestLibrary;
import com.corvanite.input.gamepad.testing.XInputScript;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** One update() per frame over the XInput stand-in: frames, detection at its rate, and throwing listeners. */
class FrameUpdateTest {
    private static final long SECOND = 1_000_000_000L;
    private static final int BUTTON_A = 10; // XInput's button numbering: A is the eleventh bit
    // The frame loop remembers its last detection across tests: each test's clock starts well after it.
    private static long clock;

    private StandardGamepads pads;
    private Gamepads raw;
    private final List<Object> added = new ArrayList<>();

    @BeforeEach
    void start() {
        TestLibrary.load();
        XInputScript.reset();
        clock += 1000 * SECOND;
    }

    @AfterEach
    void stop() {
        NativeGamepad.shutdown();
        XInputScript.reset();
        for (Object listener : added) {
            if (listener instanceof GamepadListener) {
                NativeGamepad.removeListener((GamepadListener) listener);
            }
        }
    }

    private void register() {
        pads = StandardGamepads.register(null);
        raw = Gamepads.register();
        added.add(pads);
        added.add(raw);
    }

    private void update(long atNanos) {
        pads.update(clock + atNanos);
    }

    @Test
    void eachUpdateBeginsTheFrameOfEveryRegistryBeforeTheFramesInputArrives() {
        XInputScript.connect(0);
        register();
        NativeGamepad.init();
        update(0);
        StandardGamepad pad = pads.devices().get(0);
        GamepadState state = raw.get(pad.deviceID());

        // A press between two updates belongs to the frame of the next update
        // in both registries; a frame begun after the input would lose it.
        XInputScript.setButtons(0, XInputScript.A);
        update(2);
        assertTrue(pad.pressedThisFrame(StandardButton.SOUTH));
        assertTrue(state.pressedThisFrame(BUTTON_A));
        assertFalse(pad.releasedThisFrame(StandardButton.SOUTH));

        // The next frame forgets it; the button stays held.
        update(3);
        assertFalse(pad.pressedThisFrame(StandardButton.SOUTH) || state.pressedThisFrame(BUTTON_A));
        assertTrue(pad.isPressed(StandardButton.SOUTH));
    }

    @Test
    void detectionRunsAtTheFirstUpdateThenAtMostOnceASecondByTheTimeGiven() {
        register();
        NativeGamepad.init();
        update(0);
        assertFalse(pads.anyAttached());
        assertFalse(raw.anyAttached());

        // XInput finds a new pad only when it detects.
        XInputScript.connect(1);
        for (long at : new long[] {1, SECOND / 2, SECOND - 1}) {
            update(at);
            assertFalse(pads.anyAttached(), "no detection yet at " + at);
        }
        int polls = XInputScript.stateCalls(1);
        update(SECOND);
        assertTrue(pads.anyAttached());
        assertTrue(raw.anyAttached());
        assertEquals(1, pads.devices().size());
        assertTrue(XInputScript.stateCalls(1) > polls, "the frame's input was read after the detection");

        // The next detection a second after the last one, however often update runs.
        XInputScript.connect(2);
        for (long at = SECOND + 1; at < 2 * SECOND; at += SECOND / 10) {
            update(at);
        }
        assertEquals(1, pads.devices().size());
        update(2 * SECOND + 5);
        assertEquals(2, pads.devices().size());
        XInputScript.disconnect(2);
        update(2 * SECOND + 6);
        assertEquals(1, pads.devices().size(), "a removal XInput finds while polling needs no detection");
    }

    @Test
    void gamepadsUpdateWorksAloneAndTheSeparateCallsStay() {
        XInputScript.connect(3);
        raw = Gamepads.register();
        added.add(raw);
        NativeGamepad.init();
        raw.update(clock);
        GamepadState state = raw.devices().get(0);
        XInputScript.setButtons(3, XInputScript.A);
        raw.update(clock + 1);
        assertTrue(state.pressedThisFrame(BUTTON_A));

        raw.startFrame();
        NativeGamepad.processEvents();
        assertFalse(state.pressedThisFrame(BUTTON_A));
        assertTrue(state.isPressed(BUTTON_A));
    }

    @Test
    void aThrowingStandardListenerDoesNotKeepLaterOnesFromHearingAndUpdatePassesItsExceptionOn() {
        XInputScript.connect(0);
        register();
        IllegalStateException thrown = new IllegalStateException("first listener failed");
        UnsupportedOperationException alsoThrown = new UnsupportedOperationException("second listener failed");
        List<String> heard = new ArrayList<>();
        pads.addListener(new StandardGamepadListener() {
            @Override
            public void buttonDown(StandardGamepad pad, StandardButton button) {
                throw thrown;
            }
        });
        pads.addListener(new StandardGamepadListener() {
            @Override
            public void buttonDown(StandardGamepad pad, StandardButton button) {
                throw alsoThrown;
            }
        });
        pads.addListener(new StandardGamepadListener() {
            @Override
            public void deviceAttached(StandardGamepad pad) {
                heard.add("attached");
            }

            @Override
            public void buttonDown(StandardGamepad pad, StandardButton button) {
                heard.add("down " + button);
            }
        });
        NativeGamepad.init();
        update(0);
        XInputScript.setButtons(0, XInputScript.A);

        assertSame(thrown, assertThrows(IllegalStateException.class, () -> update(1)));
        assertEquals(Arrays.asList(alsoThrown), Arrays.asList(thrown.getSuppressed()));
        assertEquals(Arrays.asList("attached", "down SOUTH"), heard);
        assertTrue(raw.get(pads.devices().get(0).deviceID()).isPressed(BUTTON_A), "the raw registry heard it too");
    }
}
