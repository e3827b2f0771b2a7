package com.corvanite.input.gamepad.testing;

/**
 * Scripts the fake evdev kernel linked into the test library
 * stickwire_evdev_standin: nodes appear and disappear, devices send events.
 * Load the library with {@link TestLibrary#load()} first.
 */
public final class EvdevScript {
    public static final int EV_SYN = 0x00;
    public static final int EV_KEY = 0x01;
    public static final int EV_ABS = 0x03;
    public static final int SYN_REPORT = 0;

    public static final int BTN_SOUTH = 0x130;
    public static final int BTN_EAST = 0x131;
    public static final int BTN_NORTH = 0x133;
    public static final int BTN_WEST = 0x134;
    public static final int BTN_START = 0x13b;

    public static final int ABS_X = 0x00;
    public static final int ABS_Y = 0x01;
    public static final int ABS_Z = 0x02;
    public static final int ABS_RZ = 0x05;
    public static final int ABS_HAT0X = 0x10;
    public static final int ABS_HAT0Y = 0x11;

    private EvdevScript() {}

    /** Forgets every node and descriptor; call only while the library is shut down. */
    public static native void reset();

    /**
     * Makes /dev/input/event{@code node} appear as a controller with the given
     * key codes and axes; {@code axes} holds (code, minimum, maximum, value)
     * quadruples.
     */
    public static native void addGamepad(int node, String name, int vendor, int product, int[] keys, int[] axes);

    /** The node disappears; reads of it fail from now on. */
    public static native void removeNode(int node);

    /** The device on {@code node} sends one event. */
    public static native void event(int node, int type, int code, int value, long seconds, int microseconds);

    /** The device's state changes without an event, as before the library opens it. */
    public static native void setState(int node, int type, int code, int value);

    /** Descriptors the library holds open now. */
    public static native int openDescriptors();

    /** A key event and the report that closes it. */
    public static void key(int node, int code, boolean pressed) {
        event(node, EV_KEY, code, pressed ? 1 : 0, 1, 0);
        event(node, EV_SYN, SYN_REPORT, 0, 1, 0);
    }

    /** An axis event and the report that closes it. */
    public static void axis(int node, int code, int value) {
        event(node, EV_ABS, code, value, 1, 0);
        event(node, EV_SYN, SYN_REPORT, 0, 1, 0);
    }

    /** The device on {@code node} offers FF_RUMBLE with this many effect slots. */
    public static native void addRumble(int node, int maxEffects);

    /** The node may be opened for reading only (opening it for writing fails with EACCES). */
    public static native void setWriteDenied(int node, boolean denied);

    /**
     * The node's force feedback now: effects uploaded, 1 while one plays,
     * strong and weak magnitude and replay length (of the one playing, else
     * of the last uploaded), plays and stops written.
     */
    public static native int[] rumble(int node);
}
