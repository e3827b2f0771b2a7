package com.corvanite.input.gamepad;

import java.nio.charset.StandardCharsets;

/**
 * The 16-byte device GUID of the widely used community mapping format, written
 * as 32 lowercase hex digits in byte order. 16-bit fields are little-endian:
 * bytes 0-1 bus, 2-3 a checksum of the name (always zero here, as in mapping
 * lines), 4-5 vendor, 8-9 product, 12-13 version; a device without a vendor
 * number has the first 11 bytes of its name in bytes 4 to 14 instead, and
 * byte 15 stays 0, as the community's readers make it.
 */
final class GamepadGuid {
    /** The GUID in mapping lines that stands for every XInput pad. */
    static final String XINPUT = "xinput";

    private static final char[] HEX = "0123456789abcdef".toCharArray();

    private GamepadGuid() {}

    static String of(int bus, int vendor, int product, int version, String name) {
        byte[] guid = new byte[16];
        put16(guid, 0, bus);
        if (vendor != 0) {
            put16(guid, 4, vendor);
            put16(guid, 8, product);
            put16(guid, 12, version);
        } else if (name != null) {
            byte[] bytes = name.getBytes(StandardCharsets.UTF_8);
            System.arraycopy(bytes, 0, guid, 4, Math.min(bytes.length, 11));
        }
        return hex(guid);
    }

    /**
     * The GUID of a mapping line in the form devices are matched by: lower
     * case, checksum zeroed. Null unless it is 32 hex digits.
     */
    static String normalise(String text) {
        if (text.length() != 32) {
            return null;
        }
        char[] digits = new char[32];
        for (int i = 0; i < 32; i++) {
            char c = Character.toLowerCase(text.charAt(i));
            if (Character.digit(c, 16) < 0) {
                return null;
            }
            digits[i] = c;
        }
        for (int i = 4; i < 8; i++) {
            digits[i] = '0';
        }
        return new String(digits);
    }

    /**
     * The same GUID with its version zeroed, for the fallback match; null
     * when the GUID does not hold both a vendor and a product number (a
     * GUID made from a name has no version to ignore).
     */
    static String withoutVersion(String guid) {
        if (guid.length() != 32) {
            return null;
        }
        boolean vendor = !guid.startsWith("0000", 8);
        boolean product = !guid.startsWith("0000", 16);
        boolean gaps = guid.startsWith("0000", 12) && guid.startsWith("0000", 20);
        if (!vendor || !product || !gaps) {
            return null;
        }
        return guid.substring(0, 24) + "0000" + guid.substring(28);
    }

    private static void put16(byte[] guid, int at, int value) {
        guid[at] = (byte) value;
        guid[at + 1] = (byte) (value >>> 8);
    }

    private static String hex(byte[] bytes) {
        char[] out = new char[bytes.length * 2];
        for (int i = 0; i < bytes.length; i++) {
            out[2 * i] = HEX[(bytes[i] >>> 4) & 0xF];
            out[2 * i + 1] = HEX[bytes[i] & 0xF];
        }
        return new String(out);
    }
}
