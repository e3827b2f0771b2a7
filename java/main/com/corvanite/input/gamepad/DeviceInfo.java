package com.corvanite.input.gamepad;

/**
 * What the native library tells about a device beyond its notifications: its
 * backend, name, identifying numbers and the platform code of every control.
 * Answers are valid inside the attach notification and while the device is
 * listed. Kept behind this interface so that the standard layout can be worked
 * out, and tested, without a native library.
 */
interface DeviceInfo {
    int XINPUT = 1;
    int IOKIT_HID = 2;
    int EVDEV = 3;

    /** Marks an axis that is one half of a hat switch (IOKit HID and evdev). */
    int HAT = 0x01000000;
    /** With {@link #HAT}: the vertical half; its horizontal half is the axis before it (IOKit HID). */
    int HAT_VERTICAL = 0x02000000;

    /** {@link #XINPUT}, {@link #IOKIT_HID} or {@link #EVDEV}; 0 when unknown. */
    int backend();

    /** The device's name, or null when it is not listed. */
    String name(int deviceID);

    int vendor(int deviceID);

    int product(int deviceID);

    /** evdev: the bus type; IOKit HID: 3 (USB); XInput: 0. */
    int bus(int deviceID);

    int version(int deviceID);

    /** The platform code of a button, -1 when unknown. */
    int buttonCode(int deviceID, int buttonID);

    /** The platform code of an axis, -1 when unknown. */
    int axisCode(int deviceID, int axisID);

    /**
     * What the loaded library can tell. Until an adapter over the natives
     * that answer these questions is in place, that is {@link #NONE}.
     */
    static DeviceInfo platform() {
        return NONE;
    }

    /**
     * Used until the natives that answer these questions are bound: every
     * device then stays unmapped and raw, with an identity made from nothing
     * but its position.
     */
    DeviceInfo NONE = new DeviceInfo() {
        @Override
        public int backend() {
            return 0;
        }

        @Override
        public String name(int deviceID) {
            return null;
        }

        @Override
        public int vendor(int deviceID) {
            return 0;
        }

        @Override
        public int product(int deviceID) {
            return 0;
        }

        @Override
        public int bus(int deviceID) {
            return 0;
        }

        @Override
        public int version(int deviceID) {
            return 0;
        }

        @Override
        public int buttonCode(int deviceID, int buttonID) {
            return -1;
        }

        @Override
        public int axisCode(int deviceID, int axisID) {
            return -1;
        }
    };
}
