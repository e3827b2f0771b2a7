package com.corvanite.input.gamepad;

import java.util.HashMap;
import java.util.Map;

/**
 * Scripted answers in place of the natives, with raw notifications sent to a
 * listener as the device would: each control remembers its value so that
 * axis notifications carry the right last value.
 */
class FakeDevices implements DeviceInfo {
    final int backend;
    private final Map<Integer, Device> devices = new HashMap<>();

    FakeDevices(int backend) {
        this.backend = backend;
    }

    /** One described device. */
    static final class Device {
        final String name;
        final int bus, vendor, product, version;
        final int[] buttons, axes;
        final float[] values;

        Device(String name, int bus, int vendor, int product, int version, int[] buttons, int[] axes) {
            this.name = name;
            this.bus = bus;
            this.vendor = vendor;
            this.product = product;
            this.version = version;
            this.buttons = buttons;
            this.axes = axes;
            this.values = new float[axes.length];
        }

        int button(int code) {
            return indexOf(buttons, code);
        }

        int axis(int code) {
            return indexOf(axes, code);
        }

        private static int indexOf(int[] codes, int code) {
            for (int i = 0; i < codes.length; i++) {
                if (codes[i] == code) {
                    return i;
                }
            }
            throw new IllegalArgumentException("no control with code 0x" + Integer.toHexString(code));
        }
    }

    /** Lists the device and announces it to {@code listener}. */
    void attach(GamepadListener listener, int deviceID, Device device) {
        devices.put(deviceID, device);
        listener.deviceAttached(deviceID, device.buttons.length, device.axes.length);
    }

    void remove(GamepadListener listener, int deviceID) {
        listener.deviceRemoved(deviceID);
        devices.remove(deviceID);
    }

    static void press(GamepadListener listener, int deviceID, int buttonID, boolean down) {
        if (down) {
            listener.buttonDown(deviceID, buttonID);
        } else {
            listener.buttonUp(deviceID, buttonID);
        }
    }

    void move(GamepadListener listener, int deviceID, int axisID, float value) {
        Device device = devices.get(deviceID);
        float last = device.values[axisID];
        device.values[axisID] = value;
        listener.axisMoved(deviceID, axisID, value, last);
    }

    Device device(int deviceID) {
        return devices.get(deviceID);
    }

    @Override
    public int backend() {
        return backend;
    }

    @Override
    public String name(int deviceID) {
        Device device = devices.get(deviceID);
        return device == null ? null : device.name;
    }

    @Override
    public int vendor(int deviceID) {
        return devices.get(deviceID).vendor;
    }

    @Override
    public int product(int deviceID) {
        return devices.get(deviceID).product;
    }

    @Override
    public int bus(int deviceID) {
        return devices.get(deviceID).bus;
    }

    @Override
    public int version(int deviceID) {
        return devices.get(deviceID).version;
    }

    @Override
    public int buttonCode(int deviceID, int buttonID) {
        int[] codes = devices.get(deviceID).buttons;
        return buttonID < codes.length ? codes[buttonID] : -1;
    }

    @Override
    public int axisCode(int deviceID, int axisID) {
        int[] codes = devices.get(deviceID).axes;
        return axisID < codes.length ? codes[axisID] : -1;
    }
}
