package com.corvanite.input.gamepad;

/**
 * {@link DeviceInfo} over the device natives of {@link NativeGamepad}. A
 * library that binds none of them (one built before them, loaded from a path
 * of the application's choosing) answers as {@link DeviceInfo#NONE}: its
 * devices then stay raw instead of failing at every attachment.
 */
final class NativeDeviceInfo implements DeviceInfo {
    static final NativeDeviceInfo INSTANCE = new NativeDeviceInfo();

    // Set once a native turned out unbound; read on the driving thread.
    private volatile boolean unbound;

    private NativeDeviceInfo() {}

    // A native left unbound: the library binds all of them or none.
    private DeviceInfo fallback() {
        unbound = true;
        return NONE;
    }

    @Override
    public int backend() {
        if (unbound) {
            return NONE.backend();
        }
        try {
            return NativeGamepad.backend();
        } catch (UnsatisfiedLinkError e) {
            return fallback().backend();
        }
    }

    @Override
    public String name(int deviceID) {
        if (unbound) {
            return NONE.name(deviceID);
        }
        try {
            return NativeGamepad.deviceName(deviceID);
        } catch (UnsatisfiedLinkError e) {
            return fallback().name(deviceID);
        }
    }

    @Override
    public int vendor(int deviceID) {
        if (unbound) {
            return NONE.vendor(deviceID);
        }
        try {
            return NativeGamepad.deviceVendor(deviceID);
        } catch (UnsatisfiedLinkError e) {
            return fallback().vendor(deviceID);
        }
    }

    @Override
    public int product(int deviceID) {
        if (unbound) {
            return NONE.product(deviceID);
        }
        try {
            return NativeGamepad.deviceProduct(deviceID);
        } catch (UnsatisfiedLinkError e) {
            return fallback().product(deviceID);
        }
    }

    @Override
    public int bus(int deviceID) {
        if (unbound) {
            return NONE.bus(deviceID);
        }
        try {
            return NativeGamepad.deviceBus(deviceID);
        } catch (UnsatisfiedLinkError e) {
            return fallback().bus(deviceID);
        }
    }

    @Override
    public int version(int deviceID) {
        if (unbound) {
            return NONE.version(deviceID);
        }
        try {
            return NativeGamepad.deviceVersion(deviceID);
        } catch (UnsatisfiedLinkError e) {
            return fallback().version(deviceID);
        }
    }

    @Override
    public int buttonCode(int deviceID, int buttonID) {
        if (unbound) {
            return NONE.buttonCode(deviceID, buttonID);
        }
        try {
            return NativeGamepad.buttonCode(deviceID, buttonID);
        } catch (UnsatisfiedLinkError e) {
            return fallback().buttonCode(deviceID, buttonID);
        }
    }

    @Override
    public int axisCode(int deviceID, int axisID) {
        if (unbound) {
            return NONE.axisCode(deviceID, axisID);
        }
        try {
            return NativeGamepad.axisCode(deviceID, axisID);
        } catch (UnsatisfiedLinkError e) {
            return fallback().axisCode(deviceID, axisID);
        }
    }
}
