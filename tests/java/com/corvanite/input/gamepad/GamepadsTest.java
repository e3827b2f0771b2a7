package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The per-device state view, fed through its listener methods or, once
 * registered, through NativeGamepad's dispatch (without the library running:
 * a registered one first takes over what the library lists, nothing here).
 */
class GamepadsTest {
    private final Gamepads gamepads = new Gamepads();

    @Test
    void attachedDeviceStartsReleasedAndCentred() {
        gamepads.deviceAttached(40, 14, 6);

        GamepadState pad = gamepads.get(40);
        assertEquals(40, pad.deviceID());
        assertEquals(14, pad.numButtons());
        assertEquals(6, pad.numAxes());
        assertTrue(pad.isAttached());
        for (int button = 0; button < 14; button++) {
            assertFalse(pad.isPressed(button), "button " + button);
        }
        for (int axis = 0; axis < 6; axis++) {
            assertEquals(0f, pad.axis(axis), "axis " + axis);
        }
        assertThrows(IndexOutOfBoundsException.class, () -> pad.isPressed(14));
        assertThrows(IndexOutOfBoundsException.class, () -> pad.axis(-1));
    }

    @Test
    void buttonsAndAxesFollowTheNotificationsOfTheirOwnDevice() {
        gamepads.deviceAttached(1, 4, 2);
        gamepads.deviceAttached(2, 4, 2);

        gamepads.buttonDown(1, 3);
        gamepads.buttonDown(1, 0);
        gamepads.buttonUp(1, 3);
        gamepads.axisMoved(1, 1, -0.5f, 0f);
        gamepads.axisMoved(1, 1, -1.0000305f, -0.5f);
        gamepads.buttonDown(2, 2);
        gamepads.axisMoved(2, 0, 1f, 0f);

        GamepadState one = gamepads.get(1);
        GamepadState two = gamepads.get(2);
        assertEquals("[true, false, false, false]", pressed(one));
        assertEquals("[false, false, true, false]", pressed(two));
        assertEquals(0f, one.axis(0));
        assertEquals(-1.0000305f, one.axis(1));
        assertEquals(1f, two.axis(0));
        assertEquals(0f, two.axis(1));
    }

    @Test
    void removalDropsTheDeviceAndMarksItsStateWithoutClearingIt() {
        gamepads.deviceAttached(5, 2, 1);
        gamepads.deviceAttached(6, 2, 1);
        gamepads.deviceAttached(7, 2, 1);
        GamepadState six = gamepads.get(6);
        gamepads.buttonDown(6, 1);
        gamepads.axisMoved(6, 0, 0.75f, 0f);

        gamepads.deviceRemoved(6);

        assertNull(gamepads.get(6));
        assertEquals(Arrays.asList(gamepads.get(5), gamepads.get(7)), gamepads.devices());
        assertFalse(six.isAttached());
        assertTrue(six.isPressed(1));
        assertEquals(0.75f, six.axis(0));
        // Late notifications for it change nothing.
        gamepads.buttonUp(6, 1);
        assertTrue(six.isPressed(1));
    }

    @Test
    void devicesListsArrivalOrderAsAReadOnlyLiveView() {
        gamepads.deviceAttached(9, 1, 0);
        gamepads.deviceAttached(3, 1, 0);
        assertEquals(2, gamepads.devices().size());
        assertEquals(9, gamepads.devices().get(0).deviceID());
        assertEquals(3, gamepads.devices().get(1).deviceID());
        assertThrows(UnsupportedOperationException.class, () -> gamepads.devices().clear());

        gamepads.deviceRemoved(9);
        assertEquals(1, gamepads.devices().size());
        assertEquals(3, gamepads.devices().get(0).deviceID());
    }

    @Test
    void notificationsForUnknownDevicesAndControlsAreIgnored() {
        gamepads.buttonDown(11, 0);
        gamepads.axisMoved(11, 0, 1f, 0f);
        gamepads.deviceRemoved(11);
        assertNull(gamepads.get(11));
        assertTrue(gamepads.devices().isEmpty());

        gamepads.deviceAttached(12, 2, 2);
        gamepads.buttonDown(12, 2);
        gamepads.buttonDown(12, -1);
        gamepads.axisMoved(12, 2, 1f, 0f);
        GamepadState pad = gamepads.get(12);
        assertEquals("[false, false]", pressed(pad));
        assertEquals(0f, pad.axis(0));
        assertEquals(0f, pad.axis(1));
    }

    @Test
    void repeatedAttachReplacesTheStaleState() {
        gamepads.deviceAttached(20, 2, 0);
        GamepadState stale = gamepads.get(20);
        gamepads.buttonDown(20, 0);

        gamepads.deviceAttached(20, 3, 1);

        GamepadState fresh = gamepads.get(20);
        assertFalse(stale.isAttached());
        assertEquals(3, fresh.numButtons());
        assertFalse(fresh.isPressed(0));
        assertEquals(1, gamepads.devices().size());
    }

    @Test
    void registerAddsTheRegistryAsListener() {
        Gamepads registered = Gamepads.register();
        assertTrue(registered.devices().isEmpty());
        try {
            NativeGamepad.deviceAttachCallback(30, 14, 6);
            NativeGamepad.buttonDownCallback(30, 10);
            assertTrue(registered.devices().contains(registered.get(30)));
            assertTrue(registered.get(30).isPressed(10));
        } finally {
            NativeGamepad.deviceRemoveCallback(30);
            NativeGamepad.removeListener(registered);
        }
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({
        // Button 1's notifications and frame starts (f), oldest first; then
        // pressedThisFrame, releasedThisFrame and isPressed afterwards.
        "down,             true,  false, true",
        "down up,          true,  true,  false",
        "down f,           false, false, true",
        "down f up,        false, true,  false",
        "down f up down,   true,  true,  true",
        "down up f,        false, false, false",
        "up,               false, true,  false",
        "f,                false, false, false",
    })
    void frameHelpersReportWhatHappenedSinceTheFrameStarted(String script, boolean pressedThisFrame,
            boolean releasedThisFrame, boolean held) {
        gamepads.deviceAttached(70, 2, 0);
        gamepads.deviceAttached(71, 2, 0);
        gamepads.buttonDown(71, 1);
        for (String step : script.split(" ")) {
            switch (step) {
                case "down":
                    gamepads.buttonDown(70, 1);
                    break;
                case "up":
                    gamepads.buttonUp(70, 1);
                    break;
                default:
                    gamepads.startFrame();
            }
        }
        GamepadState pad = gamepads.get(70);
        assertEquals(pressedThisFrame, pad.pressedThisFrame(1));
        assertEquals(releasedThisFrame, pad.releasedThisFrame(1));
        assertEquals(held, pad.isPressed(1));
        assertFalse(pad.pressedThisFrame(0) || pad.releasedThisFrame(0), "the other button saw nothing");
        // A frame start covers every device.
        assertEquals(!script.contains("f"), gamepads.get(71).pressedThisFrame(1));
        assertThrows(IndexOutOfBoundsException.class, () -> pad.pressedThisFrame(2));
    }

    @Test
    void notificationsAllocateNothing() {
        com.sun.management.ThreadMXBean threads =
                (com.sun.management.ThreadMXBean) java.lang.management.ManagementFactory.getThreadMXBean();
        long thread = Thread.currentThread().getId();
        Gamepads registered = Gamepads.register();
        registered.devices();
        GamepadListener other = new GamepadListener() {};
        NativeGamepad.addListener(other);
        try {
            for (int id = 100; id < 104; id++) {
                NativeGamepad.deviceAttachCallback(id, 14, 6);
            }
            threads.getThreadAllocatedBytes(thread);
            long before = threads.getThreadAllocatedBytes(thread);
            for (int i = 0; i < 100_000; i++) {
                int id = 100 + (i & 3);
                NativeGamepad.buttonDownCallback(id, i % 14);
                NativeGamepad.buttonUpCallback(id, i % 14);
                NativeGamepad.axisMovedCallback(id, i % 6, (i & 255) / 255f, 0f);
                if ((i & 3) == 0) {
                    registered.startFrame();
                }
            }
            long allocated = threads.getThreadAllocatedBytes(thread) - before;
            // An iterator or a boxed key per event would come to megabytes.
            assertTrue(allocated < 16 * 1024, allocated + " bytes allocated for 300000 notifications");
        } finally {
            for (int id = 100; id < 104; id++) {
                NativeGamepad.deviceRemoveCallback(id);
            }
            NativeGamepad.removeListener(other);
            NativeGamepad.removeListener(registered);
        }
    }

    private static String pressed(GamepadState pad) {
        boolean[] buttons = new boolean[pad.numButtons()];
        for (int i = 0; i < buttons.length; i++) {
            buttons[i] = pad.isPressed(i);
        }
        return Arrays.toString(buttons);
    }
}
