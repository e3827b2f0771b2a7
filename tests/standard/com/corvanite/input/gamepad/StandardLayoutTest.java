package com.corvanite.input.gamepad;

import static com.corvanite.input.gamepad.testing.StandardReadings.pressed;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.ScriptedPads.Control;
import com.corvanite.input.gamepad.ScriptedPads.Pad;
import com.corvanite.input.gamepad.testing.StandardRecorder;
import java.lang.management.ManagementFactory;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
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

    /**
     * Without a line, the kernel's codes as each kind of driver sends them
     * (capability sets of the real drivers): by label on an Xbox 360 layout,
     * by position where the triggers are also buttons, in a row from
     * BTN_SOUTH where BTN_C and BTN_Z are there too.
     */
    @ParameterizedTest(name = "{0} key 0x{1}")
    @CsvSource({
        "Xbox 360,    133, WEST",
        "Xbox 360,    134, NORTH",
        "F310,        133, WEST",
        "DualShock 4, 133, NORTH",
        "DualShock 4, 134, WEST",
        "Switch Pro,  132, WEST",
        "Switch Pro,  133, NORTH",
        "Switch Pro,  134, LEFT_SHOULDER",
        "Switch Pro,  135, RIGHT_SHOULDER",
        "Switch Pro,  136, LEFT_TRIGGER=1.0",
        "Switch Pro,  137, RIGHT_TRIGGER=1.0",
        "Switch Pro,  138, BACK",
        "Switch Pro,  139, START",
        "Switch Pro,  13a, LEFT_STICK",
        "Switch Pro,  13b, RIGHT_STICK",
        "Switch Pro,  13c, GUIDE",
    })
    void theKernelLayoutReadsEachDriversFaceButtonsAsItSendsThem(String pad, String key, String expected) {
        int[] xpad = {0x130, 0x131, 0x133, 0x134, 0x136, 0x137, 0x13a, 0x13b, 0x13c, 0x13d, 0x13e};
        int[] xpadAxes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10 | DeviceInfo.HAT, 0x11 | DeviceInfo.HAT};
        int[] sony = {0x130, 0x131, 0x133, 0x134, 0x136, 0x137, 0x138, 0x139, 0x13a, 0x13b, 0x13c, 0x13d, 0x13e};
        int[] nintendo = {0x130, 0x131, 0x132, 0x133, 0x134, 0x135, 0x136, 0x137, 0x138, 0x139, 0x13a, 0x13b,
            0x13c, 0x13d, 0x13e, 0x13f};
        int[] nintendoAxes = {0x00, 0x01, 0x03, 0x04, 0x10 | DeviceInfo.HAT, 0x11 | DeviceInfo.HAT};
        FakeDevices.Device device;
        switch (pad) {
            case "Xbox 360":
                device = new FakeDevices.Device("Microsoft X-Box 360 pad", 3, 0x045e, 0x028e, 0x0114, xpad, xpadAxes);
                break;
            case "F310":
                device = new FakeDevices.Device("Logitech Gamepad F310", 3, 0x046d, 0xc21d, 0x4014, xpad, xpadAxes);
                break;
            case "DualShock 4":
                device = new FakeDevices.Device("Sony Interactive Entertainment Wireless Controller", 3, 0x054c,
                        0x09cc, 0x8111, sony, xpadAxes);
                break;
            default:
                device = new FakeDevices.Device("Nintendo Switch Pro Controller", 5, 0x057e, 0x2009, 0x0001,
                        nintendo, nintendoAxes);
        }
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(null, devices);
        devices.attach(pads, 1, device);
        assertEquals("kernel gamepad layout", pads.get(1).mappingSource());
        assertEquals(device.name, pads.get(1).mappingName());
        FakeDevices.press(pads, 1, device.button(Integer.parseInt(key, 16)), true);
        assertEquals(expected, MappingDatabaseTest.reading(pads.get(1)));
    }

    @Test
    void sticksRestAtExactlyZeroInsideTheirDeadZoneAndStillReachFullDeflection() {
        Pad pad = ScriptedPads.xinput();
        StandardGamepads pads = new StandardGamepads(null, pad.devices);
        StandardRecorder recorder = new StandardRecorder();
        pads.addListener(recorder);
        pad.attach(pads, ID);
        StandardGamepad view = pads.get(ID);
        assertEquals(StandardGamepad.DEFAULT_LEFT_STICK_DEAD_ZONE, view.deadZone(StandardAxis.LEFT_Y));
        assertEquals(8689f / 32767f, view.deadZone(StandardAxis.RIGHT_X));
        assertEquals(30f / 255f, view.deadZone(StandardAxis.RIGHT_TRIGGER));
        assertEquals(StandardButton.SOUTH, StandardButton.A);
        assertEquals(StandardButton.NORTH, StandardButton.Y);

        // A resting stick that reports 2000 of 32767, and a trigger resting at 20 of 255: no events at all.
        pad.move(pads, ID, Control.LX, 2000f / 32767f);
        pad.move(pads, ID, Control.LT, 20f / 255f);
        assertEquals(0f, view.axis(StandardAxis.LEFT_X));
        assertEquals(0f, view.axis(StandardAxis.LEFT_TRIGGER));
        assertEquals(2000f / 32767f, view.axisWithoutDeadZone(StandardAxis.LEFT_X), 1e-6f);
        assertEquals(Arrays.asList("attach 5"), recorder.log);

        // Radial: two small deflections together leave it; the rest of the travel is stretched onto [0, 1].
        float zone = StandardGamepad.DEFAULT_LEFT_STICK_DEAD_ZONE;
        pad.move(pads, ID, Control.LY, 0.2f);
        pad.move(pads, ID, Control.LX, 0.2f);
        float magnitude = (float) Math.sqrt(0.08);
        float stretched = 0.2f * (magnitude - zone) / (1f - zone) / magnitude;
        assertEquals(stretched, view.axis(StandardAxis.LEFT_X), 1e-6f);
        assertEquals(stretched, view.axis(StandardAxis.LEFT_Y), 1e-6f);
        pad.move(pads, ID, Control.LY, 0f);
        pad.move(pads, ID, Control.LX, -1f);
        assertEquals(-1f, view.axis(StandardAxis.LEFT_X));
        assertEquals(0f, view.axis(StandardAxis.LEFT_Y));
        pad.move(pads, ID, Control.RT, 1f);
        assertEquals(1f, view.axis(StandardAxis.RIGHT_TRIGGER));
        pad.move(pads, ID, Control.RT, 0.5f);
        assertEquals((0.5f - 30f / 255f) / (1f - 30f / 255f), view.axis(StandardAxis.RIGHT_TRIGGER), 1e-6f);

        // Set for one stick, both of its axes follow, and what changes by it is heard.
        pad.move(pads, ID, Control.LX, 0.125f);
        recorder.log.clear();
        view.setDeadZone(StandardAxis.LEFT_Y, 0f);
        assertEquals(0f, view.deadZone(StandardAxis.LEFT_X));
        assertEquals(0.125f, view.axis(StandardAxis.LEFT_X));
        assertEquals(Arrays.asList("axis LEFT_X 0.125 from 0.0"), recorder.log);
        pads.setDeadZone(StandardAxis.LEFT_TRIGGER, 0.5f);
        pad.devices.attach(pads, ID + 1, ScriptedPads.xinput().device);
        assertEquals(0.5f, pads.get(ID + 1).deadZone(StandardAxis.LEFT_TRIGGER));
        assertEquals(0.5f, view.deadZone(StandardAxis.LEFT_TRIGGER));
        for (float bad : new float[] {-0.1f, 1f, Float.NaN}) {
            assertThrows(IllegalArgumentException.class, () -> view.setDeadZone(StandardAxis.RIGHT_X, bad));
        }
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
}
