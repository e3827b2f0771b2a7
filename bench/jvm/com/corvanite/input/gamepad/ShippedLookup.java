package com.corvanite.input.gamepad;

/** For the benchmarks: a device's lookup in the shipped table, as an attachment makes it. */
public final class ShippedLookup {
    private ShippedLookup() {}

    /** Whether the shipped table has a line for the GUID (as lines write it) on the platform. */
    public static boolean has(String platform, String guid) {
        String normalised = GamepadGuid.normalise(guid);
        return normalised != null && MappingTables.shipped().find(platform, normalised) != null;
    }
}
