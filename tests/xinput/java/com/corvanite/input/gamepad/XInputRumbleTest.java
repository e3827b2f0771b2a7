package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.TestLibrary;
import com.corvanite.input.gamepad.testing.XInputScript;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Rumble through StandardGamepad and NativeGamepad over the XInput stand-in,
 * whose performance counter (10 MHz) stands still between settings, so the
 * rumble's end is placed exactly.
 */
class XInputRumbleTest {
    private static final long TICKS_PER_MILLISECOND = 10_000;

    private StandardGamepads pads;

    @BeforeEach
    void startStopped() {
        TestLibrary.load();
        NativeGamepad.shutdown();
        XInputScript.reset();
        pads = StandardGamepads.register(null);
    }

    @AfterEach
    void stop() {
        NativeGamepad.removeListener(pads);
        NativeGamepad.shutdown();
        XInputScript.reset();
    }

    private StandardGamepad startWithPadsAt(int... userIndexes) {
        for (int userIndex : userIndexes) {
            XInputScript.connect(userIndex);
        }
        NativeGamepad.init();
        assertEquals(userIndexes.length, pads.devices().size());
        return pads.devices().get(0);
    }

    private static int speeds(int low, int high) {
        return low << 16 | high;
    }

    @Test
    void intensitiesReachTheMotorsClampedLowOnTheLeft() {
        StandardGamepad pad = startWithPadsAt(1);
        assertTrue(pad.canRumble());

        float[][] cases = {
            {1f, 0f, speeds(65535, 0)},
            {0f, 1f, speeds(0, 65535)},
            {0.5f, 0.25f, speeds(32768, 16384)},
            {2f, -1f, speeds(65535, 0)},
            {Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY, speeds(65535, 0)},
        };
        for (float[] c : cases) {
            assertTrue(pad.rumble(c[0], c[1], 1000));
            assertEquals((int) c[2], XInputScript.motorSpeeds(1), "rumble(" + c[0] + ", " + c[1] + ")");
        }
        pad.stopRumble();
        assertEquals(0, XInputScript.motorSpeeds(1));
    }

    @Test
    void misuseIsRefusedAndChangesNothing() {
        StandardGamepad pad = startWithPadsAt(0);
        assertTrue(pad.rumble(0.5f, 0.5f, 1000));
        int calls = XInputScript.setStateCalls(0);

        assertThrows(IllegalArgumentException.class, () -> pad.rumble(Float.NaN, 0f, 100));
        assertThrows(IllegalArgumentException.class, () -> pad.rumble(0f, Float.NaN, 100));
        assertThrows(IllegalArgumentException.class, () -> pad.rumble(1f, 1f, -1));
        assertThrows(IllegalArgumentException.class,
                () -> NativeGamepad.rumble(pad.deviceID(), Float.NaN, 1f, 100));

        AtomicReference<Throwable> fromOther = new AtomicReference<>();
        Thread other = new Thread(() -> {
            try {
                pad.rumble(1f, 1f, 100);
            } catch (Throwable e) {
                fromOther.set(e);
            }
        });
        other.start();
        assertTimeoutJoin(other);
        assertTrue(fromOther.get() instanceof IllegalStateException, "from another thread: " + fromOther.get());

        assertEquals(calls, XInputScript.setStateCalls(0), "no call reached XInput");
        assertEquals(speeds(32768, 32768), XInputScript.motorSpeeds(0));
    }

    private static void assertTimeoutJoin(Thread thread) {
        try {
            thread.join();
        } catch (InterruptedException e) {
            throw new AssertionError(e);
        }
    }

    /** No timer: the first processEvents or detectDevices at or after the end stops the motors. */
    @Test
    void theNextCallAfterTheDurationStopsTheMotors() {
        StandardGamepad pad = startWithPadsAt(2);
        XInputScript.setCounter(1_000 * TICKS_PER_MILLISECOND);
        assertTrue(pad.rumble(1f, 1f, 250));

        XInputScript.setCounter(1_249 * TICKS_PER_MILLISECOND);
        NativeGamepad.processEvents();
        NativeGamepad.detectDevices();
        assertEquals(speeds(65535, 65535), XInputScript.motorSpeeds(2), "before its end");

        XInputScript.setCounter(1_250 * TICKS_PER_MILLISECOND);
        NativeGamepad.processEvents();
        assertEquals(0, XInputScript.motorSpeeds(2), "at its end");

        // A new rumble replaces the running one, its end with it.
        assertTrue(pad.rumble(1f, 0f, 100));
        assertTrue(pad.rumble(0f, 1f, 500));
        XInputScript.setCounter(1_400 * TICKS_PER_MILLISECOND);
        NativeGamepad.detectDevices();
        assertEquals(speeds(0, 65535), XInputScript.motorSpeeds(2), "the second rumble's end counts");
        XInputScript.setCounter(1_750 * TICKS_PER_MILLISECOND);
        NativeGamepad.detectDevices();
        assertEquals(0, XInputScript.motorSpeeds(2));

        // A duration of 0 stops at once.
        assertTrue(pad.rumble(1f, 1f, 1000));
        assertTrue(pad.rumble(1f, 1f, 0));
        assertEquals(0, XInputScript.motorSpeeds(2));
    }

    @Test
    void aRemovedPadIsLeftAloneAndShutdownStopsEveryPad() {
        startWithPadsAt(0, 3);
        StandardGamepad first = pads.devices().get(0);
        StandardGamepad second = pads.devices().get(1);
        assertTrue(first.rumble(1f, 1f, 60_000));
        assertTrue(second.rumble(0.5f, 0.5f, 60_000));

        XInputScript.disconnect(0);
        NativeGamepad.processEvents();
        assertFalse(first.isAttached());
        int calls = XInputScript.setStateCalls(0);
        assertFalse(first.canRumble());
        assertFalse(first.rumble(1f, 1f, 100));
        first.stopRumble();
        assertFalse(NativeGamepad.rumble(first.deviceID(), 1f, 1f, 100), "by identifier, too");
        assertEquals(calls, XInputScript.setStateCalls(0), "nothing is sent for a removed pad");

        NativeGamepad.shutdown();
        assertEquals(0, XInputScript.motorSpeeds(3), "shutdown stops the motors");
        assertFalse(NativeGamepad.canRumble(second.deviceID()), "after shutdown");
        assertFalse(NativeGamepad.rumble(second.deviceID(), 1f, 1f, 100), "after shutdown");
    }
}
