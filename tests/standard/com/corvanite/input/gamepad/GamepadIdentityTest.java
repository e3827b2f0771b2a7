package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.api.Test;

/** GUIDs in the mapping format's byte layout, and identities that survive a re-plug. */
class GamepadIdentityTest {
    @ParameterizedTest(name = "{4}")
    @CsvSource({
        // bus, vendor, product, version, name, GUID
        "0x0003, 0x045e, 0x028e, 0x0114, USB pad,              030000005e0400008e02000014010000",
        "0x0005, 0x054c, 0x05c4, 0x8111, Bluetooth pad,        050000004c050000c405000011810000",
        "0x0003, 0x1234, 0x5678, 0x0000, HID pad,              03000000341200007856000000000000",
        "0x0019, 0x0000, 0x0000, 0x0000, Pad,                  19000000506164000000000000000000",
        "0x0003, 0x0000, 0x0000, 0x0007, A Very Long Pad Name, 03000000412056657279204c6f6e6700",
        // As measured on the community's reader: 11 bytes of the name and a 0 (its name checksum aside).
        "0x0006, 0x0000, 0x0000, 0x0000, Virtual Joystick With A Long Name, 060000005669727475616c204a6f7900",
    })
    void guidHoldsBusVendorProductAndVersionOrTheNameWithoutAVendor(
            String bus, String vendor, String product, String version, String name, String guid) {
        assertEquals(guid, GamepadGuid.of(Integer.decode(bus), Integer.decode(vendor), Integer.decode(product),
                Integer.decode(version), name));
    }

    @Test
    void aReplugGetsBackItsPositionAmongIdenticalPads() {
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(null, devices);
        FakeDevices.Device first = ScriptedPads.evdev().device;
        FakeDevices.Device second = ScriptedPads.evdev().device;
        FakeDevices.Device other = new FakeDevices.Device("Other Pad", 3, 0x045e, 0x028f, 0x0114,
                first.buttons, first.axes);
        devices.attach(pads, 1, first);
        devices.attach(pads, 2, second);
        devices.attach(pads, 3, other);
        GamepadIdentity player1 = pads.get(1).identity();
        assertEquals("030000005e0400008e02000014010000#0", player1.toString());
        assertEquals("030000005e0400008e02000014010000#1", pads.get(2).identity().toString());
        assertEquals("030000005e0400008f02000014010000#0", pads.get(3).identity().toString());
        assertEquals("Scripted Pad", pads.get(1).name());

        // Player 1 unplugs; player 2 keeps its place, and player 1 comes back under a new device identifier.
        devices.remove(pads, 1);
        assertEquals(1, pads.get(2).identity().index());
        devices.attach(pads, 4, first);
        assertEquals(player1, pads.get(4).identity());
        assertEquals(player1.hashCode(), pads.get(4).identity().hashCode());

        devices.attach(pads, 5, ScriptedPads.evdev().device);
        assertEquals(2, pads.get(5).identity().index());
        assertNotEquals(player1, pads.get(5).identity());
    }
}
