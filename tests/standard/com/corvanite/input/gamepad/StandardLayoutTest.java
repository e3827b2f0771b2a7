package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.ScriptedPads.Control;
import com.corvanite.input.gamepad.ScriptedPads.Pad;
import com.corvanite.input.gamepad.testing.StandardRecorder;
import java.lang.management.ManagementFactory;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.Set;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/** The same physical pad reads the same standard controls on every backend's conventions. */
class StandardLayoutTest {
    private static final int ID = 5;

    static Stream<Pad> pads() {
        return Stream.of(ScriptedPads.xinput(), ScriptedPads.evdev(), ScriptedPads.hid());
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("pads")
    void everyButtonReadsAsItsStandardButtonAlone(Pad pad) {
        StandardGamepads pads = pad.registry();
        pad.attach(pads, ID);
        StandardGamepad view = pads.get(ID);
        assertTrue(view.isMapped(), pads.problems().toString());
        assertEquals("[]", pads.problems().toString());

        for (Control control : Control.values()) {
            if (control.button == null) {
                continue;
            }
            pad.press(pads, ID, control, true);
            assertEquals(EnumSet.of(control.button), pressed(view), control.toString());
            pad.press(pads, ID, control, false);
            assertEquals(EnumSet.noneOf(StandardButton.class), pressed(view), control + " released");
        }
        // Two d-pad directions at once, however the backend reports them.
        pad.press(pads, ID, Control.UP, true);
        pad.press(pads, ID, Control.RIGHT, true);
        assertEquals(EnumSet.of(StandardButton.DPAD_UP, StandardButton.DPAD_RIGHT), pressed(view));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("pads")
    void sticksAndTriggersReadInOneConvention(Pad pad) {
        StandardGamepads pads = pad.registry();
        pad.attach(pads, ID);
        StandardGamepad view = pads.get(ID);

        for (Control control : Control.values()) {
            if (control.axis == null) {
                continue;
            }
            float[] positions = control.axis.isTrigger() ? new float[] {0.25f, 1f, 0f} : new float[] {-1f, 0.5f, 1f, 0f};
            for (float position : positions) {
                pad.move(pads, ID, control, position);
                for (StandardAxis axis : StandardAxis.values()) {
                    assertEquals(axis == control.axis ? position : 0f, view.axis(axis), control + " at " + position + ": " + axis);
                }
            }
        }
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("pads")
    void aScriptedSessionGivesTheSameStandardEvents(Pad pad) {
        StandardGamepads pads = pad.registry();
        StandardRecorder recorder = new StandardRecorder();
        pads.addListener(recorder);
        pad.attach(pads, ID);

        pad.press(pads, ID, Control.A, true);
        pad.press(pads, ID, Control.UP, true);
        pad.press(pads, ID, Control.LEFT, true);
        pad.move(pads, ID, Control.LY, 0.5f);
        pad.move(pads, ID, Control.LX, -1f);
        pad.move(pads, ID, Control.LT, 1f);
        pad.move(pads, ID, Control.RT, 0.5f);
        pad.press(pads, ID, Control.LEFT, false);
        pad.press(pads, ID, Control.START, true);
        pad.press(pads, ID, Control.UP, false);
        pad.press(pads, ID, Control.A, false);
        pad.move(pads, ID, Control.LT, 0f);
        pad.devices.remove(pads, ID);

        assertEquals(Arrays.asList(
                "attach 5",
                "down SOUTH",
                "down DPAD_UP",
                "down DPAD_LEFT",
                "axis LEFT_Y 0.5 from 0.0",
                "axis LEFT_X -1.0 from 0.0",
                "axis LEFT_TRIGGER 1.0 from 0.0",
                "axis RIGHT_TRIGGER 0.5 from 0.0",
                "up DPAD_LEFT",
                "down START",
                "up DPAD_UP",
                "up SOUTH",
                "axis LEFT_TRIGGER 0.0 from 1.0",
                "remove 5"), recorder.log);
    }

    @Test
    void xinputFullNegativeDeflectionIsClampedAndTheLayoutHasNoGuide() {
        Pad pad = ScriptedPads.xinput();
        StandardGamepads pads = pad.registry();
        pad.attach(pads, ID);
        StandardGamepad view = pads.get(ID);
        assertEquals("XInput layout", view.mappingSource());

        pad.devices.move(pads, ID, 0, -32768f / 32767f);
        pad.devices.move(pads, ID, 1, -32768f / 32767f); // y up: full down
        assertEquals(-1f, view.axis(StandardAxis.LEFT_X));
        assertEquals(1f, view.axis(StandardAxis.LEFT_Y));
        for (int button = 0; button < pad.device.buttons.length; button++) {
            FakeDevices.press(pads, ID, button, true);
        }
        assertFalse(view.isPressed(StandardButton.GUIDE));
        assertEquals(StandardButton.values().length - 1, pressed(view).size());
    }

    @Test
    void kernelLayoutTakesDigitalTriggersAndDpadButtonsAndNeedsFaceButtonsAndAStick() {
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(null, devices);
        // A pad with digital triggers and d-pad buttons instead of a hat.
        int[] buttons = {0x130, 0x131, 0x138, 0x139, 0x220, 0x221, 0x222, 0x223};
        devices.attach(pads, 1, new FakeDevices.Device("Digital Pad", 3, 1, 2, 0, buttons, new int[] {0x00, 0x01}));
        FakeDevices.press(pads, 1, 2, true);
        FakeDevices.press(pads, 1, 4, true);
        StandardGamepad view = pads.get(1);
        assertEquals("kernel gamepad layout", view.mappingSource());
        assertEquals(1f, view.axis(StandardAxis.LEFT_TRIGGER));
        assertEquals(0f, view.axis(StandardAxis.RIGHT_TRIGGER));
        assertEquals(EnumSet.of(StandardButton.DPAD_UP), pressed(view));

        // Without a stick, or without BTN_EAST, it is not taken for that layout.
        devices.attach(pads, 2, new FakeDevices.Device("No Stick", 3, 1, 3, 0, buttons, new int[] {0x02, 0x05}));
        devices.attach(pads, 3, new FakeDevices.Device("One Button", 3, 1, 4, 0, new int[] {0x130}, new int[] {0x00, 0x01}));
        assertFalse(pads.get(2).isMapped());
        assertFalse(pads.get(3).isMapped());

        // has() tells what the layout gave this pad: no right stick, no guide; nothing when unmapped.
        assertTrue(view.has(StandardButton.SOUTH) && view.has(StandardButton.DPAD_UP));
        assertTrue(view.has(StandardAxis.LEFT_X) && view.has(StandardAxis.LEFT_TRIGGER));
        assertFalse(view.has(StandardButton.GUIDE));
        assertFalse(view.has(StandardAxis.RIGHT_X));
        assertFalse(pads.get(2).has(StandardButton.SOUTH));
        assertFalse(pads.get(2).has(StandardAxis.LEFT_X));
    }

    @Test
    void frameHelpersSeeShortPressesUntilTheNextFrameStarts() {
        Pad pad = ScriptedPads.evdev();
        StandardGamepads pads = pad.registry();
        pad.attach(pads, ID);
        StandardGamepad view = pads.get(ID);

        pad.press(pads, ID, Control.A, true);
        pad.press(pads, ID, Control.A, false);
        pad.press(pads, ID, Control.UP, true);
        assertTrue(view.pressedThisFrame(StandardButton.SOUTH));
        assertTrue(view.releasedThisFrame(StandardButton.SOUTH));
        assertFalse(view.isPressed(StandardButton.SOUTH));
        assertTrue(view.pressedThisFrame(StandardButton.DPAD_UP));
        assertFalse(view.releasedThisFrame(StandardButton.DPAD_UP));

        pads.startFrame();
        assertFalse(view.pressedThisFrame(StandardButton.SOUTH));
        assertFalse(view.releasedThisFrame(StandardButton.SOUTH));
        assertFalse(view.pressedThisFrame(StandardButton.DPAD_UP));
        assertTrue(view.isPressed(StandardButton.DPAD_UP));

        pad.press(pads, ID, Control.UP, false);
        assertTrue(view.releasedThisFrame(StandardButton.DPAD_UP));
    }

    @Test
    void unmappedPadsAreAnnouncedButStayRawAndRemovedPadsKeepTheirLastState() {
        Pad pad = ScriptedPads.evdev();
        StandardGamepads pads = pad.registry();
        StandardRecorder recorder = new StandardRecorder();
        pads.addListener(recorder);
        pad.attach(pads, 1);
        pad.devices.attach(pads, 2, new FakeDevices.Device("Wheel", 3, 9, 9, 0, new int[] {0x120}, new int[] {0x00}));

        FakeDevices.press(pads, 2, 0, true);
        pad.devices.move(pads, 2, 0, 1f);
        pad.press(pads, 1, Control.B, true);
        StandardGamepad removed = pads.get(1);
        pad.devices.remove(pads, 1);
        pads.removeListener(recorder);
        pad.devices.remove(pads, 2);

        assertEquals(Arrays.asList("attach 1", "attach 2 unmapped", "down EAST", "remove 1"), recorder.log);
        assertEquals(0, pads.devices().size());
        assertFalse(removed.isAttached());
        assertTrue(removed.isPressed(StandardButton.EAST), "the last state stays readable");
    }

    @Test
    void eventsAllocateNothing() {
        com.sun.management.ThreadMXBean threads = (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();
        long thread = Thread.currentThread().getId();
        Pad[] all = pads().toArray(Pad[]::new);
        StandardGamepads[] registries = new StandardGamepads[all.length];
        StandardGamepadListener listening = new StandardGamepadListener() {};
        for (int p = 0; p < all.length; p++) {
            registries[p] = all[p].registry();
            registries[p].addListener(listening);
            all[p].attach(registries[p], ID);
        }
        for (int round = 0; round < 2; round++) {
            long before = threads.getThreadAllocatedBytes(thread);
            for (int i = 0; i < 20_000; i++) {
                for (int p = 0; p < all.length; p++) {
                    StandardGamepads to = registries[p];
                    FakeDevices.Device device = all[p].device;
                    int button = i % device.buttons.length;
                    to.buttonDown(ID, button);
                    to.buttonUp(ID, button);
                    int axis = i % device.axes.length;
                    to.axisMoved(ID, axis, (i & 255) / 127.5f - 1f, 0f);
                }
            }
            long allocated = threads.getThreadAllocatedBytes(thread) - before;
            // The first round may meet the interpreter's own allocations; the second must not.
            if (round == 1) {
                assertTrue(allocated < 16 * 1024, allocated + " bytes allocated for 180000 notifications");
            }
        }
    }

    private static Set<StandardButton> pressed(StandardGamepad view) {
        Set<StandardButton> pressed = EnumSet.noneOf(StandardButton.class);
        for (StandardButton button : StandardButton.values()) {
            if (view.isPressed(button)) {
                pressed.add(button);
            }
        }
        return pressed;
    }
}
