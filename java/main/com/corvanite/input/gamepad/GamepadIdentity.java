package com.corvanite.input.gamepad;

/**
 * A controller's identity that outlives its attachment: the GUID of its kind
 * (bus, vendor, product and version, or its name when it has no vendor
 * number) and its position among the attached controllers of that kind. The
 * device identifier changes on every re-plug; this does not, as long as the
 * player plugs the pad back in before another identical one takes its place,
 * so an application can keep a map from identity to player slot.
 *
 * <p>The position is the lowest one not held by another attached controller
 * with the same GUID: two identical pads are 0 and 1; when pad 0 is unplugged,
 * pad 1 stays 1, and the next identical pad to arrive becomes 0.
 */
public final class GamepadIdentity {
    private final String guid;
    private final int index;

    GamepadIdentity(String guid, int index) {
        this.guid = guid;
        this.index = index;
    }

    /**
     * The GUID of the controller's kind.
     *
     * @return 32 lowercase hex digits, in the form that most mapping lines
     *     use: bytes 2-3 (where newer tools write a checksum of the name) are
     *     0000, and a line with either form finds the controller
     */
    public String guid() {
        return guid;
    }

    /**
     * The position among attached controllers with the same GUID.
     *
     * @return the position, from 0
     */
    public int index() {
        return index;
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof GamepadIdentity
                && ((GamepadIdentity) other).index == index
                && ((GamepadIdentity) other).guid.equals(guid);
    }

    @Override
    public int hashCode() {
        return guid.hashCode() * 31 + index;
    }

    /** {@code guid#index}. */
    @Override
    public String toString() {
        return guid + "#" + index;
    }
}
