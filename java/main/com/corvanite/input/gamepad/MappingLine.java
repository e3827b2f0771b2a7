package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** One accepted line of the mapping format, parsed but not yet applied to a device. */
final class MappingLine {
    /** A target and its source, still in the other library's numbering. */
    static final class Element {
        final StandardButton button; // the target: a button ...
        final StandardAxis axis;     // ... or an axis
        final int targetHalf;        // stick targets: +1 or -1 for a half, 0 for the whole axis
        final char source;           // 'b' button, 'a' axis, 'h' hat
        final int index;
        final int sourceHalf;        // axis sources: +1, -1 or 0 for the whole axis
        final boolean inverted;
        final int hatMask;           // 1 up, 2 right, 4 down, 8 left; several bits: any of them
        final String key;
        final String text;

        Element(StandardButton button, StandardAxis axis, int targetHalf, char source, int index,
                int sourceHalf, boolean inverted, int hatMask, String key, String text) {
            this.key = key;
            this.button = button;
            this.axis = axis;
            this.targetHalf = targetHalf;
            this.source = source;
            this.index = index;
            this.sourceHalf = sourceHalf;
            this.inverted = inverted;
            this.hatMask = hatMask;
            this.text = text;
        }
    }

    static final String WINDOWS = "Windows";
    static final String MAC = "Mac OS X";
    static final String LINUX = "Linux";

    /** Normalised: lowercase with the checksum zeroed, or {@link GamepadGuid#XINPUT}. */
    final String guid;
    final String name;
    final String platform;
    /** Where the line came from, for messages: "source:line". */
    final String where;
    final List<Element> elements;
    /** The elements in a fixed order: equal for two lines that map alike. */
    final String canonical;
    /** Oddities the line is used despite, for messages; empty for most lines. */
    final List<String> quirks;

    private MappingLine(String guid, String name, String platform, String where, List<Element> elements,
            List<String> quirks) {
        this.guid = guid;
        this.name = name;
        this.platform = platform;
        this.where = where;
        this.elements = elements;
        this.quirks = quirks;
        String[] texts = new String[elements.size()];
        for (int i = 0; i < texts.length; i++) {
            texts[i] = elements.get(i).text;
        }
        Arrays.sort(texts);
        this.canonical = String.join(",", texts);
    }

    /** Thrown inside parsing only, to give up on a line with one message. */
    static final class Malformed extends Exception {
        private static final long serialVersionUID = 1L;

        Malformed(String message) {
            super(message, null, false, false);
        }
    }

    /**
     * Parses one line. Returns null for a line with nothing to use: blank, a
     * comment, or a line for a platform this library does not run on.
     */
    static MappingLine parse(String line, String where) throws Malformed {
        String text = line.trim();
        if (text.isEmpty() || text.startsWith("#")) {
            return null;
        }
        String[] fields = text.split(",", -1);
        if (fields.length < 3) {
            throw new Malformed("expected GUID,name,mappings...");
        }
        String rawGuid = fields[0].trim();
        String guid = rawGuid.equalsIgnoreCase(GamepadGuid.XINPUT)
                ? GamepadGuid.XINPUT : GamepadGuid.normalise(rawGuid);
        if (guid == null) {
            throw new Malformed("the GUID \"" + rawGuid + "\" is not 32 hex digits");
        }
        String name = fields[1].trim();
        if (name.isEmpty()) {
            throw new Malformed("the name is empty");
        }
        String platform = null;
        List<Element> elements = new ArrayList<>();
        List<String> keys = new ArrayList<>();
        List<String> quirks = new ArrayList<>(0);
        for (int i = 2; i < fields.length; i++) {
            String field = fields[i].trim();
            if (field.isEmpty()) {
                continue; // the trailing comma
            }
            int colon = field.indexOf(':');
            if (colon <= 0) {
                throw new Malformed("\"" + field + "\" is not key:value");
            }
            String key = field.substring(0, colon).trim();
            String value = field.substring(colon + 1).trim();
            if (key.equals("platform")) {
                if (platform != null) {
                    quirks.add("\"platform\" appears twice; the later \"" + field + "\" counts");
                }
                platform = value;
                continue;
            }
            if (value.isEmpty()) {
                // The community's readers take an element without a source as no binding at all.
                if (StandardButton.forKey(key) != null || StandardAxis.forKey(stripHalf(key)) != null) {
                    quirks.add("\"" + field + "\" has no source; it binds nothing");
                }
                continue;
            }
            Element element = element(key, value);
            if (element == null) {
                continue;
            }
            if (keys.contains(key)) {
                // The community's readers accept a key given twice and act on both elements.
                quirks.add("\"" + key + "\" appears twice; \"" + field + "\" is used as well as the earlier one");
            }
            if (Integer.bitCount(element.hatMask) > 1) {
                quirks.add("\"" + field + "\" names several hat directions; any of them counts");
            }
            keys.add(key);
            elements.add(element);
        }
        if (platform == null) {
            throw new Malformed("no platform: element");
        }
        if (!platform.equals(WINDOWS) && !platform.equals(MAC) && !platform.equals(LINUX)) {
            return null;
        }
        return new MappingLine(guid, name, platform, where, elements, quirks);
    }

    private static String stripHalf(String key) {
        return key.startsWith("+") || key.startsWith("-") ? key.substring(1) : key;
    }

    // Null for keys the format allows but the standard layout has no use for
    // (misc1, the paddles, touchpad, hints, checksums, SDK bounds, new ones).
    private static Element element(String key, String value) throws Malformed {
        int targetHalf = 0;
        String target = key;
        if (key.startsWith("+") || key.startsWith("-")) {
            targetHalf = key.charAt(0) == '+' ? 1 : -1;
            target = key.substring(1);
        }
        StandardButton button = StandardButton.forKey(target);
        StandardAxis axis = button == null ? StandardAxis.forKey(target) : null;
        if (button == null && axis == null) {
            if (targetHalf != 0) {
                throw new Malformed("\"" + key + "\": only a stick axis has halves");
            }
            return null;
        }
        if (targetHalf != 0 && (axis == null || axis.isTrigger())) {
            throw new Malformed("\"" + key + "\": only a stick axis has halves");
        }
        String bad = "\"" + key + ":" + value + "\": expected bN, aN, +aN, -aN (optionally ending in ~) or hN.M";
        int at = 0;
        int sourceHalf = 0;
        if (value.startsWith("+") || value.startsWith("-")) {
            sourceHalf = value.charAt(0) == '+' ? 1 : -1;
            at = 1;
        }
        boolean inverted = value.endsWith("~");
        int end = inverted ? value.length() - 1 : value.length();
        if (at >= end) {
            throw new Malformed(bad);
        }
        char source = value.charAt(at);
        String number = value.substring(at + 1, end);
        int index;
        int hatMask = 0;
        if (source == 'h' && sourceHalf == 0 && !inverted) {
            int dot = number.indexOf('.');
            if (dot < 0) {
                throw new Malformed(bad);
            }
            index = number(number.substring(0, dot), bad);
            hatMask = number(number.substring(dot + 1), bad);
            if (hatMask < 1 || hatMask > 15) {
                throw new Malformed("\"" + key + ":" + value + "\": a hat mask is 1 to 15 (1 up, 2 right, 4 down, 8 left)");
            }
        } else if (source == 'a' || (source == 'b' && sourceHalf == 0 && !inverted)) {
            index = number(number, bad);
        } else {
            throw new Malformed(bad);
        }
        return new Element(button, axis, targetHalf, source, index, sourceHalf, inverted, hatMask, key,
                key + ":" + value);
    }

    private static int number(String digits, String bad) throws Malformed {
        if (digits.isEmpty() || digits.length() > 4) {
            throw new Malformed(bad);
        }
        for (int i = 0; i < digits.length(); i++) {
            if (digits.charAt(i) < '0' || digits.charAt(i) > '9') {
                throw new Malformed(bad);
            }
        }
        return Integer.parseInt(digits);
    }
}
