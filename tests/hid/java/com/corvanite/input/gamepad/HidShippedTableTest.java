package com.corvanite.input.gamepad;

import static com.corvanite.input.gamepad.testing.StandardReadings.pressed;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.testing.BackendFixture;
import com.corvanite.input.gamepad.testing.HidScript;
import java.util.EnumSet;
import java.util.HashMap;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The common pads on macOS, each built on the stand-in from the HID usages it
 * reports (its elements in an order of their own, not the usage order the
 * lines count in), get the standard layout from the table shipped in the jar
 * alone: every control reads as the standard control at its position.
 */
class HidShippedTableTest extends BackendFixture {
    /** A pad: its elements, then what each standard control is (cookie, or cookie:logical maximum for an axis). */
    static Stream<Arguments> pads() {
        String sony = "SOUTH=2 EAST=3 WEST=1 NORTH=4 LEFT_SHOULDER=5 RIGHT_SHOULDER=6 BACK=9 START=10 GUIDE=13"
                + " LEFT_STICK=11 RIGHT_STICK=12";
        // DualShock 4: B1 to B14 (B7, B8 the triggers pressed, B14 the touchpad), sticks X, Y and Z, Rz, triggers Rx, Ry.
        String ds4Elements = "buttons:14 hat axis:0:255 axis:0:255 axis:0:255 axis:0:255 axis:0:255 axis:0:255";
        String ds4 = sony + " HAT=15 LEFT_X=16:255 LEFT_Y=17:255 RIGHT_X=18:255 RIGHT_Y=21:255"
                + " LEFT_TRIGGER=19:255 RIGHT_TRIGGER=20:255 NONE=7,8,14";
        // DualSense: as the DualShock 4, with mute at B15.
        String dsElements = "buttons:15 hat axis:0:255 axis:0:255 axis:0:255 axis:0:255 axis:0:255 axis:0:255";
        String ds = sony + " HAT=16 LEFT_X=17:255 LEFT_Y=18:255 RIGHT_X=19:255 RIGHT_Y=22:255"
                + " LEFT_TRIGGER=20:255 RIGHT_TRIGGER=21:255 NONE=7,8,14,15";
        // Xbox One S over Bluetooth, early firmware: the guide on the Consumer page (AC Home), listed first.
        String oneElements = "button:0x0c:0x223 hat buttons:10 axis:0:65535 axis:0:65535 axis:0:1023 axis:0:65535"
                + " axis:0:65535 axis:0:1023";
        String one = "SOUTH=3 EAST=4 WEST=5 NORTH=6 LEFT_SHOULDER=7 RIGHT_SHOULDER=8 BACK=9 START=10 GUIDE=1"
                + " LEFT_STICK=11 RIGHT_STICK=12 HAT=2 LEFT_X=13:65535 LEFT_Y=14:65535 RIGHT_X=16:65535"
                + " RIGHT_Y=17:65535 LEFT_TRIGGER=15:1023 RIGHT_TRIGGER=18:1023";
        // Xbox Series and Xbox One, current firmware: B3, B6, B9, B10 unused; triggers Brake (listed first) and Accelerator.
        String seriesElements = "buttons:15 hat usage:1:0x30:0:65535 usage:1:0x31:0:65535 usage:1:0x32:0:65535"
                + " usage:1:0x35:0:65535 usage:2:0xc5:0:1023 usage:2:0xc4:0:1023";
        String series = "SOUTH=1 EAST=2 WEST=4 NORTH=5 LEFT_SHOULDER=7 RIGHT_SHOULDER=8 BACK=11 START=12 GUIDE=13"
                + " LEFT_STICK=14 RIGHT_STICK=15 HAT=16 LEFT_X=17:65535 LEFT_Y=18:65535 RIGHT_X=19:65535"
                + " RIGHT_Y=20:65535 LEFT_TRIGGER=21:1023 RIGHT_TRIGGER=22:1023 NONE=3,6,9,10";
        return Stream.of(
                Arguments.of("DualShock 4", 0x054c, 0x05c4, ds4Elements, ds4),
                Arguments.of("DualShock 4 (second model)", 0x054c, 0x09cc, ds4Elements, ds4),
                Arguments.of("DualShock 4 (wireless adapter)", 0x054c, 0x0ba0, ds4Elements, ds4),
                Arguments.of("DualSense", 0x054c, 0x0ce6, dsElements, ds),
                Arguments.of("DualSense Edge", 0x054c, 0x0df2, dsElements, ds),
                Arguments.of("Xbox One S (Bluetooth, early firmware)", 0x045e, 0x02e0, oneElements, one),
                Arguments.of("Xbox Series (Bluetooth)", 0x045e, 0x0b13, seriesElements, series),
                Arguments.of("Xbox One (Bluetooth, current firmware)", 0x045e, 0x0b20, seriesElements, series));
    }

    private StandardGamepads pads;

    @Override
    protected void resetPlatform() {
        assertNull(HidScript.reset(), "CF objects leaked or misused");
    }

    @AfterEach
    void removePads() {
        NativeGamepad.removeListener(pads);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("pads")
    void everyControlReadsAsItsStandardControl(String pad, int vendor, int product, String elements, String roles) {
        Map<String, String> role = new HashMap<>();
        for (String entry : roles.split(" ")) {
            role.put(entry.substring(0, entry.indexOf('=')), entry.substring(entry.indexOf('=') + 1));
        }
        pads = StandardGamepads.register();
        NativeGamepad.init();
        int device = HidScript.addDevice(vendor, product, pad, elements);
        assertNotEquals(0, device);
        NativeGamepad.detectDevices();
        StandardGamepad view = pads.devices().get(0);
        assertTrue(view.isMapped(), pad + ": " + pads.problems());
        assertTrue(view.mappingSource().startsWith("mapping line macos-mappings.txt:"), view.mappingSource());
        assertEquals("[]", pads.problems().toString());

        for (StandardButton button : StandardButton.values()) {
            String cookie = role.get(button.name());
            if (cookie != null) {
                report(device, Integer.parseInt(cookie), 1);
                assertEquals(EnumSet.of(button), pressed(view), pad + ": " + button);
                report(device, Integer.parseInt(cookie), 0);
            }
        }
        if (role.containsKey("NONE")) {
            for (String cookie : role.get("NONE").split(",")) {
                report(device, Integer.parseInt(cookie), 1);
                assertEquals(EnumSet.noneOf(StandardButton.class), pressed(view), pad + ": button at cookie " + cookie);
            }
        }
        // The hat: 0 up, 2 right, 4 down, 6 left, 8 none.
        int hat = Integer.parseInt(role.get("HAT"));
        StandardButton[] directions = {StandardButton.DPAD_UP, StandardButton.DPAD_RIGHT, StandardButton.DPAD_DOWN,
            StandardButton.DPAD_LEFT};
        for (int i = 0; i < directions.length; i++) {
            report(device, hat, 2 * i);
            assertEquals(EnumSet.of(directions[i]), pressed(view), pad + ": hat " + 2 * i);
        }
        report(device, hat, 8);

        for (StandardAxis axis : StandardAxis.values()) {
            String[] cookieAndMax = role.get(axis.name()).split(":");
            int cookie = Integer.parseInt(cookieAndMax[0]);
            report(device, cookie, Long.parseLong(cookieAndMax[1]));
            assertEquals(1f, view.axisWithoutDeadZone(axis), 1e-6f, pad + ": " + axis + " full");
            for (StandardAxis other : StandardAxis.values()) {
                // The others rest where they were left: centred (one step off on an even range) or released.
                if (other != axis) {
                    assertEquals(0f, view.axisWithoutDeadZone(other), 0.005f, pad + ": " + axis + " full: " + other);
                }
            }
            report(device, cookie, 0);
            assertEquals(axis.isTrigger() ? 0f : -1f, view.axisWithoutDeadZone(axis), 1e-6f, pad + ": " + axis + " least");
            if (!axis.isTrigger()) {
                report(device, cookie, (Long.parseLong(cookieAndMax[1]) + 1) / 2);
                assertEquals(0f, view.axis(axis), pad + ": " + axis + " centred");
            }
        }
    }

    private static void report(int device, int cookie, long value) {
        assertTrue(HidScript.reportValue(device, cookie, value, 0), "cookie " + cookie);
        NativeGamepad.processEvents();
    }
}
