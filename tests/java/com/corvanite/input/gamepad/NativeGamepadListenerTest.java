package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.corvanite.input.gamepad.testing.EventRecorder;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/** Dispatch of the five static callbacks to the registered listeners, without the native library. */
class NativeGamepadListenerTest {
    private final List<String> log = new ArrayList<>();
    private final EventRecorder first = new EventRecorder("first", log);
    private final EventRecorder second = new EventRecorder("second", log);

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
                "first attach d0 b14 a6", "second attach d0 b14 a6",
                "first down d0 b13", "second down d0 b13",
                "first up d0 b0", "second up d0 b0",
                "first axis d0 a5 -1.0000305 0.25", "second axis d0 a5 -1.0000305 0.25",
                "first remove d0", "second remove d0"), log);
        assertEquals(7, first.id(0), "the identifier itself");
        assertEquals(7, second.id(0), "the identifier itself");
    }

    @Test
    void addingTwiceCallsTwiceAndRemovingTakesOutOneRegistration() {
        NativeGamepad.addListener(first);
        NativeGamepad.addListener(second);
        NativeGamepad.addListener(first);
        NativeGamepad.buttonDownCallback(1, 2);
        assertEquals(Arrays.asList("first down d0 b2", "second down d0 b2", "first down d0 b2"), log);

        log.clear();
        NativeGamepad.removeListener(first);
        NativeGamepad.buttonDownCallback(1, 3);
        assertEquals(Arrays.asList("second down d0 b3", "first down d0 b3"), log);

        log.clear();
        NativeGamepad.removeListener(first);
        NativeGamepad.removeListener(first); // not registered any more: nothing happens
        NativeGamepad.removeListener(null);
        NativeGamepad.buttonDownCallback(1, 4);
        assertEquals(Arrays.asList("second down d0 b4"), log);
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
            assertEquals(Arrays.asList("first down d0 b4", "second down d0 b4", "first up d0 b4", "second up d0 b4"), log);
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
        assertEquals(Arrays.asList("first down d0 b1", "first down d0 b2", "second down d0 b2"), log);
    }
}
