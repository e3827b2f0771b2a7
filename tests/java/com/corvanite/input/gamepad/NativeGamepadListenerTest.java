package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/** Dispatch of the five static callbacks to the registered listeners, without the native library. */
class NativeGamepadListenerTest {
    private final List<String> log = RecordingListener.newLog();
    private final RecordingListener first = new RecordingListener("first", log);
    private final RecordingListener second = new RecordingListener("second", log);

    @AfterEach
    void removeListeners() {
        // The registry is static: leave it empty for the other test classes.
        NativeGamepad.removeListener(first);
        NativeGamepad.removeListener(first);
        NativeGamepad.removeListener(second);
    }

    @Test
    void everyCallbackReachesEveryListenerInRegistrationOrderWithItsArguments() {
        NativeGamepad.addListener(first);
        NativeGamepad.addListener(second);

        NativeGamepad.deviceAttachCallback(7, 14, 6);
        NativeGamepad.buttonDownCallback(7, 13);
        NativeGamepad.buttonUpCallback(7, 0);
        NativeGamepad.axisMovedCallback(7, 5, -1.0000305f, 0.25f);
        NativeGamepad.deviceRemoveCallback(7);

        assertEquals(Arrays.asList(
                "first attach 7 14 6", "second attach 7 14 6",
                "first down 7 13", "second down 7 13",
                "first up 7 0", "second up 7 0",
                "first axis 7 5 -1.0000305 0.25", "second axis 7 5 -1.0000305 0.25",
                "first remove 7", "second remove 7"), log);
    }

    @Test
    void addingTwiceCallsTwiceAndRemovingTakesOutOneRegistration() {
        NativeGamepad.addListener(first);
        NativeGamepad.addListener(second);
        NativeGamepad.addListener(first);
        NativeGamepad.buttonDownCallback(1, 2);
        assertEquals(Arrays.asList("first down 1 2", "second down 1 2", "first down 1 2"), log);

        log.clear();
        NativeGamepad.removeListener(first);
        NativeGamepad.buttonDownCallback(1, 3);
        assertEquals(Arrays.asList("second down 1 3", "first down 1 3"), log);

        log.clear();
        NativeGamepad.removeListener(first);
        NativeGamepad.removeListener(first); // not registered any more: nothing happens
        NativeGamepad.removeListener(null);
        NativeGamepad.buttonDownCallback(1, 4);
        assertEquals(Arrays.asList("second down 1 4"), log);
    }

    @Test
    void nullListenerIsRefused() {
        assertThrows(NullPointerException.class, () -> NativeGamepad.addListener(null));
        NativeGamepad.buttonDownCallback(1, 1); // the registry still works
    }

    @Test
    void everyListenerHearsANotificationOneThrowsAtAndTheFirstExceptionReachesTheCaller() {
        IllegalStateException thrown = new IllegalStateException("listener failed");
        IllegalArgumentException alsoThrown = new IllegalArgumentException("another listener failed");
        GamepadListener throwing = new GamepadListener() {
            @Override
            public void buttonDown(int deviceID, int buttonID) {
                throw thrown;
            }
        };
        GamepadListener throwingToo = new GamepadListener() {
            @Override
            public void buttonDown(int deviceID, int buttonID) {
                throw alsoThrown;
            }
        };
        NativeGamepad.addListener(first);
        NativeGamepad.addListener(throwing);
        NativeGamepad.addListener(throwingToo);
        NativeGamepad.addListener(second);
        try {
            assertSame(thrown, assertThrows(IllegalStateException.class, () -> NativeGamepad.buttonDownCallback(3, 4)));
            assertEquals(Arrays.asList(alsoThrown), Arrays.asList(thrown.getSuppressed()));
            NativeGamepad.buttonUpCallback(3, 4);
            assertEquals(Arrays.asList("first down 3 4", "second down 3 4", "first up 3 4", "second up 3 4"), log);
        } finally {
            NativeGamepad.removeListener(throwing);
            NativeGamepad.removeListener(throwingToo);
        }
    }

    @Test
    void listenerAddedDuringANotificationIsCalledFromTheNextOne() {
        GamepadListener adding = new GamepadListener() {
            @Override
            public void buttonDown(int deviceID, int buttonID) {
                NativeGamepad.addListener(second);
                NativeGamepad.removeListener(this);
            }
        };
        NativeGamepad.addListener(adding);
        NativeGamepad.addListener(first);
        NativeGamepad.buttonDownCallback(2, 1);
        NativeGamepad.buttonDownCallback(2, 2);
        assertEquals(Arrays.asList("first down 2 1", "first down 2 2", "second down 2 2"), log);
    }
}
