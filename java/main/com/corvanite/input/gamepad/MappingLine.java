package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * One accepted line of the mapping format, checked but not yet applied to a
 * device. A line is read twice by the same code: at load, checking every
 * element (so that every problem is reported then) and keeping only what
 * finding and reporting need; the elements are built from the kept text when
 * a device first needs them. A game's start meets thousands of lines, most
 * for pads it never sees, so the check walks the text by index and makes no
 * object per element.
 */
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
        final String text;

        Element(StandardButton button, StandardAxis axis, int targetHalf, char source, int index,
                int sourceHalf, boolean inverted, int hatMask, String text) {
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
    private static final String[] PLATFORMS = {WINDOWS, MAC, LINUX};

    /** Normalised: lowercase with the checksum zeroed, or {@link GamepadGuid#XINPUT}. */
    final String guid;
    final String name;
    final String platform;
    /** Where the line came from, for messages: the source (with its separator) and the line's number. */
    private final String source;
    private final int number;
    /** The line as read, for building its elements. */
    private final String text;
    /** Oddities the line is used despite, for messages; empty for most lines. */
    final List<String> quirks;
    // Made when first asked for: only a device that the line maps needs the
    // elements, only a GUID given twice the canonical form.
    private List<Element> elements;
    private String canonical;

    private MappingLine(String guid, String name, String platform, String source, int number, String text,
            List<String> quirks) {
        this.guid = guid;
        this.name = name;
        this.platform = platform;
        this.source = source;
        this.number = number;
        this.text = text;
        this.quirks = quirks;
    }

    /** Where the line came from, for messages: "source:line". */
    String where() {
        return source + number;
    }

    /** The line's elements for the standard layout, in the line's order. */
    List<Element> elements() {
        if (elements == null) {
            List<Element> built = new ArrayList<>();
            char[] chars = text.toCharArray();
            try {
                read(chars, 0, chars.length, source, number, built);
            } catch (Malformed never) {
                // Checked lines were read before; a shipped line is checked by the build.
                // Should one fail all the same, it binds nothing: the device keeps its built-in layout.
                built.clear();
            }
            elements = built;
        }
        return elements;
    }

    /** The elements in a fixed order: equal for two lines that map alike. */
    String canonical() {
        if (canonical == null) {
            List<Element> all = elements();
            String[] texts = new String[all.size()];
            for (int i = 0; i < texts.length; i++) {
                texts[i] = all.get(i).text;
            }
            Arrays.sort(texts);
            canonical = String.join(",", texts);
        }
        return canonical;
    }

    // The targets by their names in lines (the buttons, then the axes), and
    // their places in that order by the length of the name, so that a key is
    // compared with a few names, char by char.
    private static final char[][] TARGETS = new char[StandardButton.ALL.length + StandardAxis.ALL.length][];
    private static final int[][] BY_LENGTH;

    static {
        for (StandardButton button : StandardButton.ALL) {
            TARGETS[button.ordinal()] = button.key.toCharArray();
        }
        for (StandardAxis axis : StandardAxis.ALL) {
            TARGETS[StandardButton.ALL.length + axis.ordinal()] = axis.key.toCharArray();
        }
        int longest = 0;
        for (char[] name : TARGETS) {
            longest = Math.max(longest, name.length);
        }
        BY_LENGTH = new int[longest + 1][];
        for (int length = 0; length <= longest; length++) {
            int[] found = new int[TARGETS.length];
            int n = 0;
            for (int i = 0; i < TARGETS.length; i++) {
                if (TARGETS[i].length == length) {
                    found[n++] = i;
                }
            }
            BY_LENGTH[length] = Arrays.copyOf(found, n);
        }
    }

    /** The target named by {@code text} from {@code from} to {@code to}: its place in TARGETS, or -1. */
    private static int target(char[] text, int from, int to) {
        int length = to - from;
        if (length >= BY_LENGTH.length) {
            return -1;
        }
        for (int candidate : BY_LENGTH[length]) {
            char[] name = TARGETS[candidate];
            int i = 0;
            while (i < length && name[i] == text[from + i]) {
                i++;
            }
            if (i == length) {
                return candidate;
            }
        }
        return -1;
    }

    /** Thrown inside parsing only, to give up on a line with one message. */
    static final class Malformed extends Exception {
        private static final long serialVersionUID = 1L;

        Malformed(String message) {
            super(message, null, false, false);
        }
    }

    /**
     * Checks one line, the characters of {@code text} from {@code from} to
     * {@code to}. Returns null for a line with nothing to use: blank, a
     * comment, or a line for a platform this library does not run on.
     */
    static MappingLine parse(char[] text, int from, int to, String source, int number) throws Malformed {
        return read(text, from, to, source, number, null);
    }

    /**
     * A line of the table shipped in the jar, which the build checks (every
     * line well formed): only what finding it takes is read now, the GUID,
     * the name and the platform, which is the last one given. Null for a line
     * with nothing to use, as from {@link #parse}.
     */
    static MappingLine unchecked(char[] text, int from, int to, String source, int number) {
        int end = trimEnd(text, from, to);
        int start = trimStart(text, from, end);
        if (start == end || text[start] == '#') {
            return null;
        }
        int guidEnd = indexOf(text, ',', start, end);
        int nameEnd = guidEnd < 0 ? -1 : indexOf(text, ',', guidEnd + 1, end);
        if (nameEnd < 0) {
            return null;
        }
        String guid;
        try {
            guid = guid(text, start, trimEnd(text, start, guidEnd));
        } catch (Malformed notAGuid) {
            return null;
        }
        int nameStart = trimStart(text, guidEnd + 1, nameEnd);
        String name = string(text, nameStart, trimEnd(text, nameStart, nameEnd));
        String platform = null;
        for (int fieldEnd = end; platform == null && fieldEnd > nameEnd; ) {
            int fieldStart = fieldEnd;
            while (text[fieldStart - 1] != ',') {
                fieldStart--;
            }
            int b = trimEnd(text, fieldStart, fieldEnd);
            int a = trimStart(text, fieldStart, b);
            int colon = indexOf(text, ':', a, b);
            if (colon > a && trimEnd(text, a, colon) - a == 8 && startsWith(text, a, colon, "platform")) {
                platform = platform(text, trimStart(text, colon + 1, b), b);
            }
            fieldEnd = fieldStart - 1;
        }
        if (platform == null || (!platform.equals(WINDOWS) && !platform.equals(MAC) && !platform.equals(LINUX))) {
            return null;
        }
        return new MappingLine(guid, name, platform, source, number, string(text, start, end),
                Collections.<String>emptyList());
    }

    // What trim() keeps: the first and last characters above a space.
    private static int trimStart(char[] text, int from, int to) {
        while (from < to && text[from] <= ' ') {
            from++;
        }
        return from;
    }

    private static int trimEnd(char[] text, int from, int to) {
        while (to > from && text[to - 1] <= ' ') {
            to--;
        }
        return to;
    }

    private static int indexOf(char[] text, char c, int from, int to) {
        for (int i = from; i < to; i++) {
            if (text[i] == c) {
                return i;
            }
        }
        return -1;
    }

    private static boolean startsWith(char[] text, int from, int to, String prefix) {
        if (to - from < prefix.length()) {
            return false;
        }
        for (int i = 0; i < prefix.length(); i++) {
            if (text[from + i] != prefix.charAt(i)) {
                return false;
            }
        }
        return true;
    }

    private static String string(char[] text, int from, int to) {
        return new String(text, from, to - from);
    }

    /**
     * Reads the fields of a line as {@code split(",")} and {@code trim()}
     * would give them, by index; {@code elements}, when not null, receives
     * the elements.
     */
    private static MappingLine read(char[] text, int from, int to, String source, int number,
            List<Element> elements) throws Malformed {
        int end = trimEnd(text, from, to);
        int start = trimStart(text, from, end);
        if (start == end || text[start] == '#') {
            return null;
        }
        int guidEnd = indexOf(text, ',', start, end);
        int nameEnd = guidEnd < 0 ? -1 : indexOf(text, ',', guidEnd + 1, end);
        if (nameEnd < 0) {
            throw new Malformed("expected GUID,name,mappings...");
        }
        String guid = guid(text, start, trimEnd(text, start, guidEnd));
        int nameStart = trimStart(text, guidEnd + 1, nameEnd);
        if (nameStart == nameEnd) {
            throw new Malformed("the name is empty");
        }
        String name = string(text, nameStart, trimEnd(text, nameStart, nameEnd));
        String platform = null;
        boolean[] seen = new boolean[StandardButton.ALL.length + 3 * StandardAxis.ALL.length];
        List<String> quirks = Collections.emptyList();
        // The fields, each walked once for its end and its first colon, with
        // no call per field but the lookup of its key: in a fresh JVM these
        // loops start out interpreted, where every call counts.
        for (int at = nameEnd + 1; at <= end; ) {
            int fieldEnd = at;
            int colon = -1;
            for (char c; fieldEnd < end && (c = text[fieldEnd]) != ','; fieldEnd++) {
                if (c == ':' && colon < 0) {
                    colon = fieldEnd;
                }
            }
            int a = at; // the field, trimmed, is [a, b)
            int b = fieldEnd;
            while (a < b && text[a] <= ' ') {
                a++;
            }
            while (b > a && text[b - 1] <= ' ') {
                b--;
            }
            at = fieldEnd + 1;
            if (a == b) {
                continue; // the trailing comma
            }
            if (colon <= a) { // no colon, or nothing before it (trimming never passes one)
                throw new Malformed("\"" + string(text, a, b) + "\" is not key:value");
            }
            int keyEnd = colon; // the key is [a, keyEnd), the value [value, b)
            while (text[keyEnd - 1] <= ' ') {
                keyEnd--;
            }
            int value = colon + 1;
            while (value < b && text[value] <= ' ') {
                value++;
            }
            if (keyEnd - a == 8 && startsWith(text, a, keyEnd, "platform")) {
                if (platform != null) {
                    quirks = quirk(quirks, "\"platform\" appears twice; the later \"" + string(text, a, b)
                            + "\" counts");
                }
                platform = platform(text, value, b);
                continue;
            }
            int targetHalf = text[a] == '+' ? 1 : text[a] == '-' ? -1 : 0;
            int target = target(text, targetHalf == 0 ? a : a + 1, keyEnd);
            if (value == b) {
                // The community's readers take an element without a source as no binding at all.
                if (target >= 0) {
                    quirks = quirk(quirks, "\"" + string(text, a, b) + "\" has no source; it binds nothing");
                }
                continue;
            }
            if (target < 0) {
                // A key the format allows but the standard layout has no use for (misc1,
                // the paddles, touchpad, hints, checksums, SDK bounds, new ones).
                if (targetHalf != 0) {
                    throw new Malformed("\"" + string(text, a, keyEnd) + "\": only a stick axis has halves");
                }
                continue;
            }
            int buttons = StandardButton.ALL.length;
            StandardButton button = target < buttons ? StandardButton.ALL[target] : null;
            StandardAxis axis = target < buttons ? null : StandardAxis.ALL[target - buttons];
            if (targetHalf != 0 && (axis == null || axis.isTrigger())) {
                throw new Malformed("\"" + string(text, a, keyEnd) + "\": only a stick axis has halves");
            }
            // The source: bN, aN, +aN, -aN (optionally ending in ~) or hN.M.
            int sourceHalf = text[value] == '+' ? 1 : text[value] == '-' ? -1 : 0;
            int first = sourceHalf == 0 ? value : value + 1;
            boolean inverted = text[b - 1] == '~';
            int last = inverted ? b - 1 : b;
            if (first >= last) {
                throw bad(text, a, keyEnd, value, b);
            }
            char kind = text[first];
            int index;
            int hatMask = 0;
            if (kind == 'h' && sourceHalf == 0 && !inverted) {
                int dot = indexOf(text, '.', first + 1, last);
                if (dot < 0) {
                    throw bad(text, a, keyEnd, value, b);
                }
                index = number(text, first + 1, dot, a, keyEnd, value, b);
                hatMask = number(text, dot + 1, last, a, keyEnd, value, b);
                if (hatMask < 1 || hatMask > 15) {
                    throw new Malformed("\"" + string(text, a, keyEnd) + ":" + string(text, value, b)
                            + "\": a hat mask is 1 to 15 (1 up, 2 right, 4 down, 8 left)");
                }
            } else if (kind == 'a' || (kind == 'b' && sourceHalf == 0 && !inverted)) {
                index = number(text, first + 1, last, a, keyEnd, value, b);
            } else {
                throw bad(text, a, keyEnd, value, b);
            }
            int slot = button != null ? target : buttons + 3 * (target - buttons) + targetHalf + 1;
            if (seen[slot]) {
                // The community's readers accept a key given twice and act on both elements.
                quirks = quirk(quirks, "\"" + string(text, a, keyEnd) + "\" appears twice; \""
                        + string(text, a, b) + "\" is used as well as the earlier one");
            }
            if (hatMask != 0 && Integer.bitCount(hatMask) > 1) {
                quirks = quirk(quirks, "\"" + string(text, a, b) + "\" names several hat directions; any of them counts");
            }
            seen[slot] = true;
            if (elements != null) {
                // The field as it is, unless it had spaces around its colon.
                String element = keyEnd == colon && value == colon + 1 ? string(text, a, b)
                        : string(text, a, keyEnd) + ":" + string(text, value, b);
                elements.add(new Element(button, axis, targetHalf, kind, index, sourceHalf, inverted, hatMask,
                        element));
            }
        }
        if (platform == null) {
            throw new Malformed("no platform: element");
        }
        if (!platform.equals(WINDOWS) && !platform.equals(MAC) && !platform.equals(LINUX)) {
            return null;
        }
        return new MappingLine(guid, name, platform, source, number, string(text, start, end), quirks);
    }

    /**
     * The GUID field, normalised ({@link GamepadGuid#normalise}, or
     * {@link GamepadGuid#XINPUT} in any case). Plain hex digits, as nearly
     * every line has, are handled here without a string per digit.
     */
    private static String guid(char[] text, int from, int to) throws Malformed {
        if (to - from == 32) {
            char[] digits = new char[32];
            for (int i = 0; i < 32; i++) {
                char c = text[from + i];
                if (c >= 'A' && c <= 'F') {
                    c += 'a' - 'A';
                }
                if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) {
                    digits = null; // other characters: left to the general rule
                    break;
                }
                digits[i] = i >= 4 && i < 8 ? '0' : c;
            }
            if (digits != null) {
                return new String(digits);
            }
        }
        String raw = string(text, from, to);
        String guid = raw.equalsIgnoreCase(GamepadGuid.XINPUT) ? GamepadGuid.XINPUT : GamepadGuid.normalise(raw);
        if (guid == null) {
            throw new Malformed("the GUID \"" + raw + "\" is not 32 hex digits");
        }
        return guid;
    }

    private static List<String> quirk(List<String> quirks, String quirk) {
        List<String> more = quirks.isEmpty() ? new ArrayList<String>(1) : quirks;
        more.add(quirk);
        return more;
    }

    /** The platform a value names: one of the constants, else the value as it is. */
    private static String platform(char[] text, int from, int to) {
        for (String known : PLATFORMS) {
            if (known.length() == to - from && startsWith(text, from, to, known)) {
                return known;
            }
        }
        return string(text, from, to);
    }

    private static Malformed bad(char[] text, int key, int keyEnd, int value, int end) {
        return new Malformed("\"" + string(text, key, keyEnd) + ":" + string(text, value, end)
                + "\": expected bN, aN, +aN, -aN (optionally ending in ~) or hN.M");
    }

    /** The decimal number from {@code from} to {@code to}: one to four ASCII digits. */
    private static int number(char[] text, int from, int to, int key, int keyEnd, int value, int end)
            throws Malformed {
        if (from >= to || to - from > 4) {
            throw bad(text, key, keyEnd, value, end);
        }
        int number = 0;
        for (int i = from; i < to; i++) {
            char digit = text[i];
            if (digit < '0' || digit > '9') {
                throw bad(text, key, keyEnd, value, end);
            }
            number = 10 * number + digit - '0';
        }
        return number;
    }
}
