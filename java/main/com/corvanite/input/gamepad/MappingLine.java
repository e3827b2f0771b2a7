package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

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
    /** Where the line came from, for messages: the source (with its separator) and the line's number. */
    private final String source;
    private final int number;
    final List<Element> elements;
    /** Oddities the line is used despite, for messages; empty for most lines. */
    final List<String> quirks;
    // Made when first asked for: only a GUID given twice needs it.
    private String canonical;

    private MappingLine(String guid, String name, String platform, String source, int number,
            List<Element> elements, List<String> quirks) {
        this.guid = guid;
        this.name = name;
        this.platform = platform;
        this.source = source;
        this.number = number;
        this.elements = elements;
        this.quirks = quirks;
    }

    /** Where the line came from, for messages: "source:line". */
    String where() {
        return source + number;
    }

    /** The elements in a fixed order: equal for two lines that map alike. */
    String canonical() {
        if (canonical == null) {
            String[] texts = new String[elements.size()];
            for (int i = 0; i < texts.length; i++) {
                texts[i] = elements.get(i).text;
            }
            Arrays.sort(texts);
            canonical = String.join(",", texts);
        }
        return canonical;
    }

    // The targets by their names in lines, for one lookup per element.
    private static final Map<String, Object> TARGETS = new HashMap<>();

    static {
        for (StandardButton button : StandardButton.ALL) {
            TARGETS.put(button.key, button);
        }
        for (StandardAxis axis : StandardAxis.ALL) {
            TARGETS.put(axis.key, axis);
        }
    }

    // A slot per target of a line: the buttons, then each axis whole, as its + half and as its - half.
    private static int slot(Element element) {
        return element.button != null ? element.button.ordinal()
                : StandardButton.ALL.length + 3 * element.axis.ordinal() + element.targetHalf + 1;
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
    static MappingLine parse(String line, String source, int number) throws Malformed {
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
        boolean[] seen = new boolean[StandardButton.ALL.length + 3 * StandardAxis.ALL.length];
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
                if (TARGETS.containsKey(stripHalf(key))) {
                    quirks.add("\"" + field + "\" has no source; it binds nothing");
                }
                continue;
            }
            Element element = element(key, value, field);
            if (element == null) {
                continue;
            }
            if (seen[slot(element)]) {
                // The community's readers accept a key given twice and act on both elements.
                quirks.add("\"" + key + "\" appears twice; \"" + field + "\" is used as well as the earlier one");
            }
            if (Integer.bitCount(element.hatMask) > 1) {
                quirks.add("\"" + field + "\" names several hat directions; any of them counts");
            }
            seen[slot(element)] = true;
            elements.add(element);
        }
        if (platform == null) {
            throw new Malformed("no platform: element");
        }
        if (!platform.equals(WINDOWS) && !platform.equals(MAC) && !platform.equals(LINUX)) {
            return null;
        }
        return new MappingLine(guid, name, platform, source, number, elements, quirks);
    }

    private static String stripHalf(String key) {
        return key.startsWith("+") || key.startsWith("-") ? key.substring(1) : key;
    }

    // Null for keys the format allows but the standard layout has no use for
    // (misc1, the paddles, touchpad, hints, checksums, SDK bounds, new ones).
    private static Element element(String key, String value, String field) throws Malformed {
        int targetHalf = 0;
        String target = key;
        if (key.startsWith("+") || key.startsWith("-")) {
            targetHalf = key.charAt(0) == '+' ? 1 : -1;
            target = key.substring(1);
        }
        Object found = TARGETS.get(target);
        StandardButton button = found instanceof StandardButton ? (StandardButton) found : null;
        StandardAxis axis = found instanceof StandardAxis ? (StandardAxis) found : null;
        if (button == null && axis == null) {
            if (targetHalf != 0) {
                throw new Malformed("\"" + key + "\": only a stick axis has halves");
            }
            return null;
        }
        if (targetHalf != 0 && (axis == null || axis.isTrigger())) {
            throw new Malformed("\"" + key + "\": only a stick axis has halves");
        }
        int at = 0;
        int sourceHalf = 0;
        if (value.startsWith("+") || value.startsWith("-")) {
            sourceHalf = value.charAt(0) == '+' ? 1 : -1;
            at = 1;
        }
        boolean inverted = value.endsWith("~");
        int end = inverted ? value.length() - 1 : value.length();
        if (at >= end) {
            throw bad(key, value);
        }
        char source = value.charAt(at);
        String number = value.substring(at + 1, end);
        int index;
        int hatMask = 0;
        if (source == 'h' && sourceHalf == 0 && !inverted) {
            int dot = number.indexOf('.');
            if (dot < 0) {
                throw bad(key, value);
            }
            index = number(number.substring(0, dot), key, value);
            hatMask = number(number.substring(dot + 1), key, value);
            if (hatMask < 1 || hatMask > 15) {
                throw new Malformed("\"" + key + ":" + value + "\": a hat mask is 1 to 15 (1 up, 2 right, 4 down, 8 left)");
            }
        } else if (source == 'a' || (source == 'b' && sourceHalf == 0 && !inverted)) {
            index = number(number, key, value);
        } else {
            throw bad(key, value);
        }
        // The field as it is, unless it had spaces around its colon.
        String text = field.length() == key.length() + 1 + value.length() ? field : key + ":" + value;
        return new Element(button, axis, targetHalf, source, index, sourceHalf, inverted, hatMask, key, text);
    }

    private static Malformed bad(String key, String value) {
        return new Malformed("\"" + key + ":" + value + "\": expected bN, aN, +aN, -aN (optionally ending in ~) or hN.M");
    }

    private static int number(String digits, String key, String value) throws Malformed {
        if (digits.isEmpty() || digits.length() > 4) {
            throw bad(key, value);
        }
        int number = 0;
        for (int i = 0; i < digits.length(); i++) {
            char digit = digits.charAt(i);
            if (digit < '0' || digit > '9') {
                throw bad(key, value);
            }
            number = 10 * number + digit - '0';
        }
        return number;
    }
}
