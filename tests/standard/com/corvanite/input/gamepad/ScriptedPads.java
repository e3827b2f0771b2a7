package com.corvanite.input.gamepad;

import java.util.EnumMap;
import java.util.Map;

/**
 * One Xbox-style pad as each backend describes it, driven by its physical
 * controls: a press or a stick position becomes the raw notifications that
 * backend would send, in its own codes, numbering and value conventions.
 */
final class ScriptedPads {
    private ScriptedPads() {}

    /** The pad's physical controls, named by what is printed on them. */
    enum Control {
        A(StandardButton.SOUTH), B(StandardButton.EAST), X(StandardButton.WEST), Y(StandardButton.NORTH),
        LB(StandardButton.LEFT_SHOULDER), RB(StandardButton.RIGHT_SHOULDER),
        BACK(StandardButton.BACK), START(StandardButton.START),
        LS(StandardButton.LEFT_STICK), RS(StandardButton.RIGHT_STICK),
        UP(StandardButton.DPAD_UP), DOWN(StandardButton.DPAD_DOWN),
        LEFT(StandardButton.DPAD_LEFT), RIGHT(StandardButton.DPAD_RIGHT),
        LX(StandardAxis.LEFT_X), LY(StandardAxis.LEFT_Y), RX(StandardAxis.RIGHT_X), RY(StandardAxis.RIGHT_Y),
        LT(StandardAxis.LEFT_TRIGGER), RT(StandardAxis.RIGHT_TRIGGER);

        /** What the standard layout must call it. */
        final StandardButton button;
        final StandardAxis axis;

        Control(StandardButton button) {
            this.button = button;
            this.axis = null;
        }

        Control(StandardAxis axis) {
            this.button = null;
            this.axis = axis;
        }
    }

    static final Control[] DPAD = {Control.UP, Control.DOWN, Control.LEFT, Control.RIGHT};

    /** A pad on one backend. */
    static final class Pad {
        final String backend;
        final FakeDevices devices;
        final FakeDevices.Device device;
        /** Mapping lines this backend needs for the pad; empty when a built-in layout covers it. */
        final String lines;
        private final Map<Control, Integer> codes = new EnumMap<>(Control.class);
        private boolean yUp, triggersFromZero;
        private int hatX = -1, hatY = -1;
        private final EnumMap<Control, Boolean> dpad = new EnumMap<>(Control.class);

        private Pad(String backend, int kind, FakeDevices.Device device, String lines) {
            this.backend = backend;
            this.devices = new FakeDevices(kind);
            this.device = device;
            this.lines = lines;
        }

        @Override
        public String toString() {
            return backend;
        }

        StandardGamepads registry() {
            MappingDatabase database = new MappingDatabase();
            database.add(lines);
            StandardGamepads pads = new StandardGamepads(database, devices);
            // These pads read their mapping as it is; the dead zones have tests of their own.
            for (StandardAxis axis : StandardAxis.values()) {
                pads.setDeadZone(axis, 0f);
            }
            return pads;
        }

        void attach(StandardGamepads to, int deviceID) {
            devices.attach(to, deviceID, device);
            if (!triggersFromZero) {
                // Resting triggers, as the backend last reported them.
                device.values[device.axis(codes.get(Control.LT))] = -1f;
                device.values[device.axis(codes.get(Control.RT))] = -1f;
            }
        }

        /** Presses or releases a physical button. */
        void press(GamepadListener to, int deviceID, Control control, boolean down) {
            if (hatX >= 0 && control.button != null && control.button.ordinal() >= StandardButton.DPAD_UP.ordinal()) {
                dpad.put(control, down);
                int x = (held(Control.RIGHT) ? 1 : 0) - (held(Control.LEFT) ? 1 : 0);
                int y = (held(Control.DOWN) ? 1 : 0) - (held(Control.UP) ? 1 : 0);
                moveRaw(to, deviceID, device.axis(hatX), x);
                moveRaw(to, deviceID, device.axis(hatY), y);
            } else {
                FakeDevices.press(to, deviceID, device.button(codes.get(control)), down);
            }
        }

        /** Moves a stick axis or trigger to a position given in the standard convention. */
        void move(GamepadListener to, int deviceID, Control control, float value) {
            float raw = value;
            if (control.axis.isTrigger() && !triggersFromZero) {
                raw = 2 * value - 1;
            } else if ((control == Control.LY || control == Control.RY) && yUp) {
                raw = -value;
            }
            moveRaw(to, deviceID, device.axis(codes.get(control)), raw);
        }

        private void moveRaw(GamepadListener to, int deviceID, int axisID, float value) {
            if (devices.device(deviceID).values[axisID] != value) {
                devices.move(to, deviceID, axisID, value);
            }
        }

        private boolean held(Control control) {
            return dpad.getOrDefault(control, false);
        }

        private Pad code(Control control, int code) {
            codes.put(control, code);
            return this;
        }
    }

    /** XInput: the wButtons masks in the backend's order, sticks y up, triggers [0, 1], no guide. */
    static Pad xinput() {
        int[] buttons = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200,
            0x1000, 0x2000, 0x4000, 0x8000};
        Pad pad = new Pad("XInput", DeviceInfo.XINPUT,
                new FakeDevices.Device("XInput Pad", 0, 0, 0, 0, buttons, new int[] {0, 1, 2, 3, 4, 5}), "");
        pad.yUp = true;
        pad.triggersFromZero = true;
        pad.code(Control.UP, 0x0001).code(Control.DOWN, 0x0002).code(Control.LEFT, 0x0004).code(Control.RIGHT, 0x0008)
                .code(Control.START, 0x0010).code(Control.BACK, 0x0020).code(Control.LS, 0x0040).code(Control.RS, 0x0080)
                .code(Control.LB, 0x0100).code(Control.RB, 0x0200)
                .code(Control.A, 0x1000).code(Control.B, 0x2000).code(Control.X, 0x4000).code(Control.Y, 0x8000)
                .code(Control.LX, 0).code(Control.LY, 1).code(Control.RX, 2).code(Control.RY, 3)
                .code(Control.LT, 4).code(Control.RT, 5);
        return pad;
    }

    /** evdev, a driver that follows the kernel's gamepad layout: d-pad on a digital hat. */
    static Pad evdev() {
        int hat = DeviceInfo.HAT;
        int[] buttons = {0x130, 0x131, 0x133, 0x134, 0x136, 0x137, 0x13a, 0x13b, 0x13c, 0x13d, 0x13e};
        int[] axes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10 | hat, 0x11 | hat};
        Pad pad = new Pad("evdev", DeviceInfo.EVDEV,
                new FakeDevices.Device("Scripted Pad", 3, 0x045e, 0x028e, 0x0114, buttons, axes), "");
        pad.hatX = 0x10 | hat;
        pad.hatY = 0x11 | hat;
        // An Xbox 360 layout: the driver sends the left face button (X) as 0x133, the top one (Y) as 0x134.
        pad.code(Control.A, 0x130).code(Control.B, 0x131).code(Control.X, 0x133).code(Control.Y, 0x134)
                .code(Control.LB, 0x136).code(Control.RB, 0x137).code(Control.BACK, 0x13a).code(Control.START, 0x13b)
                .code(Control.LS, 0x13d).code(Control.RS, 0x13e)
                .code(Control.LX, 0x00).code(Control.LY, 0x01).code(Control.LT, 0x02)
                .code(Control.RX, 0x03).code(Control.RY, 0x04).code(Control.RT, 0x05);
        return pad;
    }

    /**
     * IOKit HID with a mapping line. The elements come in an order unlike the
     * usage order the line's numbers count in, with a vendor-page button and
     * axis that the line's numbering leaves out (the axis's page overlaps the
     * hat flag), and Start on the Generic Desktop page, which sorts last.
     */
    static Pad hid() {
        int hatX = DeviceInfo.HAT | 0x00010039;
        int hatY = DeviceInfo.HAT | DeviceInfo.HAT_VERTICAL | 0x00010039;
        int[] buttons = {0x0001003D, 0xFF000001, 0x00090003, 0x00090001, 0x00090002, 0x00090004,
            0x00090006, 0x00090005, 0x00090007, 0x00090009, 0x00090008, 0x0009000A};
        int[] axes = {0x00010033, 0x00010034, 0xFF000021, 0x00010030, 0x00010031, hatX, hatY,
            0x00010032, 0x00010035};
        String line = "03000000341200007856000000000000,Scripted HID Pad,"
                + "a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,back:b6,leftstick:b7,rightstick:b8,"
                + "guide:b9,start:b10,leftx:a0,lefty:a1,lefttrigger:a2,rightx:a3,righty:a4,righttrigger:a5,"
                + "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,platform:Mac OS X,";
        Pad pad = new Pad("IOKit HID", DeviceInfo.IOKIT_HID,
                new FakeDevices.Device("Scripted HID Pad", 3, 0x1234, 0x5678, 0, buttons, axes), line);
        pad.hatX = hatX;
        pad.hatY = hatY;
        pad.code(Control.A, 0x00090001).code(Control.B, 0x00090002).code(Control.X, 0x00090003)
                .code(Control.Y, 0x00090004).code(Control.LB, 0x00090005).code(Control.RB, 0x00090006)
                .code(Control.BACK, 0x00090007).code(Control.LS, 0x00090008).code(Control.RS, 0x00090009)
                .code(Control.START, 0x0001003D)
                .code(Control.LX, 0x00010030).code(Control.LY, 0x00010031).code(Control.LT, 0x00010032)
                .code(Control.RX, 0x00010033).code(Control.RY, 0x00010034).code(Control.RT, 0x00010035);
        return pad;
    }
}
