package com.corvanite.input.gamepad;

/**
 * {@link DeviceInfo} over the device natives of {@link NativeGamepad}. A
 * library that binds none of them (one built before them, loaded from a path
 * of the application's choosing) answers as {@link DeviceInfo#NONE}: its
 * devices then stay raw instead of failing at every attachment.
 */
final class NativeDeviceInfo implements DeviceInfo {
    static final NativeDeviceInfo INSTANCE = new NativeDeviceInfo();

    /** The natives themselves, once they turned out bound. */
    private static final DeviceInfo BOUND = new DeviceInfo() {
        @Override
        public int backend() {
            return NativeGamepad.backend();
        }

        @Override
        public String name(int deviceID) {
            return NativeGamepad.deviceName(deviceID);
        }

        @Override
        public int vendor(int deviceID) {
            return NativeGamepad.deviceVendor(deviceID);
        }

        @Override
        public int product(int deviceID) {
            return NativeGamepad.deviceProduct(deviceID);
        }

        @Override
        public int bus(int deviceID) {
            return NativeGamepad.deviceBus(deviceID);
        }

        @Override
        public int version(int deviceID) {
            return NativeGamepad.deviceVersion(deviceID);
        }

        @Override
        public int buttonCode(int deviceID, int buttonID) {
            return NativeGamepad.buttonCode(deviceID, buttonID);
        }

        @Override
        public int axisCode(int deviceID, int axisID) {
            return NativeGamepad.axisCode(deviceID, axisID);
        }
    };

    // BOUND or NONE, decided at the first question rather than when the class
    // initialises, so that making a StandardGamepads loads no library.
    private volatile DeviceInfo answers;

    private NativeDeviceInfo() {}

    private DeviceInfo answers() {
        DeviceInfo chosen = answers;
        if (chosen == null) {
            // The library binds all of the device natives or none: one tells.
            try {
                NativeGamepad.backend();
                chosen = BOUND;
            } catch (UnsatisfiedLinkError e) {
                chosen = NONE;
            }
            answers = chosen;
        }
        return chosen;
    }

    /** Whether the library binds the device natives, so that these answers come from it. */
    boolean isBound() {
        return answers() == BOUND;
    }

    @Override
    public int backend() {
        return answers().backend();
    }

    @Override
    public String name(int deviceID) {
        return answers().name(deviceID);
    }

    @Override
    public int vendor(int deviceID) {
        return answers().vendor(deviceID);
    }

    @Override
    public int product(int deviceID) {
        return answers().product(deviceID);
    }

    @Override
    public int bus(int deviceID) {
        return answers().bus(deviceID);
    }

    @Override
    public int version(int deviceID) {
        return answers().version(deviceID);
    }

    @Override
    public int buttonCode(int deviceID, int buttonID) {
        return answers().buttonCode(deviceID, buttonID);
    }

    @Override
    public int axisCode(int deviceID, int axisID) {
        return answers().axisCode(deviceID, axisID);
    }
}
