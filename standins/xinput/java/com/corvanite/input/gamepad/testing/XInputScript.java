package com.corvanite.input.gamepad.testing;

/**
 * Test-only scripting of the XInput stand-in inside the host test library:
 * what each user index 0 to 3 reports to the backend. Load the library first
 * ({@link TestLibrary#load()}); the scripted state is process-wide.
 */
public final class XInputScript {
    /** The result code XInput returns for a user index without a controller. */
    public static final int ERROR_DEVICE_NOT_CONNECTED = 1167;

    public static final int DPAD_UP = 0x0001;
    public static final int DPAD_DOWN = 0x0002;
    public static final int DPAD_LEFT = 0x0004;
    public static final int DPAD_RIGHT = 0x0008;
    public static final int START = 0x0010;
    public static final int BACK = 0x0020;
    public static final int LEFT_THUMB = 0x0040;
    public static final int RIGHT_THUMB = 0x0080;
    public static final int LEFT_SHOULDER = 0x0100;
    public static final int RIGHT_SHOULDER = 0x0200;
    public static final int A = 0x1000;
    public static final int B = 0x2000;
    public static final int X = 0x4000;
    public static final int Y = 0x8000;

    private XInputScript() {}

    /** Nothing connected, every state zero, every call counter zero. */
    public static native void reset();

    /** Both XInput calls succeed for this user index from now on. */
    public static native void connect(int userIndex);

    /** Both XInput calls answer 1167 (not connected) for this user index. */
    public static native void disconnect(int userIndex);

    /** The button word (XInput masks, see the constants above). */
    public static native void setButtons(int userIndex, int buttons);

    /** Trigger positions 0 to 255. */
    public static native void setTriggers(int userIndex, int left, int right);

    /** Stick positions -32768 to 32767, up and right positive. */
    public static native void setLeftStick(int userIndex, int x, int y);

    public static native void setRightStick(int userIndex, int x, int y);

    /** Only the packet number; nothing else changes. */
    public static native void setPacketNumber(int userIndex, int packetNumber);

    /** The result of the state read alone (0, 1167 or another error code). */
    public static native void setStateResult(int userIndex, int result);

    /** The result of the capabilities query alone. */
    public static native void setCapabilitiesResult(int userIndex, int result);

    /** State reads of this user index since the last reset. */
    public static native int stateCalls(int userIndex);

    /** The speeds a user index's motors run at: the low-frequency (left) one in the upper 16 bits. */
    public static native int motorSpeeds(int userIndex);

    /** XInputSetState calls of this user index since the last reset. */
    public static native int setStateCalls(int userIndex);

    /** The performance counter's next reading; it runs at 10 MHz and stands still between settings. */
    public static native void setCounter(long value);
}
