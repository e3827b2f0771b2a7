package com.corvanite.input.gamepad;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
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
    // The same as bytes, and the key that names the platform: compared byte
    // by byte, as a String's characters cost a call each until compiled.
    private static final byte[][] PLATFORM_NAMES = {ascii(WINDOWS), ascii(MAC), ascii(LINUX)};
    private static final byte[] PLATFORM_KEY = ascii("platform");

    /** Normalised: lowercase with the checksum zeroed, or {@link GamepadGuid#XINPUT}. */
    final String guid;
    /** Where the name is in {@link #text}; decoded when first asked for, as few lines' names are. */
    private final int nameFrom;
    private final int nameTo;
    private String name;
    final String platform;
    /** Where the line came from, for messages: the source (with its separator) and the line's number. */
    private final String source;
    private final int number;
    /** The line's bytes as read (UTF-8), for building its elements and the name. */
    private final byte[] text;
    /** Oddities the line is used despite, for messages; null for most lines, which have none. */
    final List<String> quirks;
    // Made when first asked for: only a device that the line maps needs the
    // elements, only a GUID given twice the canonical form.
    private List<Element> elements;
    private String canonical;

    private MappingLine(String guid, int nameFrom, int nameTo, String platform, String source, int number,
            byte[] text, List<String> quirks) {
        this.guid = guid;
        this.nameFrom = nameFrom;
        this.nameTo = nameTo;
        this.platform = platform;
        this.source = source;
        this.number = number;
        this.text = text;
        this.quirks = quirks;
    }

    /** The controller's name as the line gives it. */
    String name() {
        if (name == null) {
            name = string(text, nameFrom, nameTo);
        }
        return name;
    }

    /** Where the line came from, for messages: "source:line". */
    String where() {
        return source + number;
    }

    /** The line's elements for the standard layout, in the line's order. */
    List<Element> elements() {
        if (elements == null) {
            List<Element> built = new ArrayList<>();
            try {
                read(text, 0, text.length, source, number, built, true);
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
    // compared with a few names, byte by byte.
    private static final byte[][] TARGETS = new byte[StandardButton.ALL.length + StandardAxis.ALL.length][];
    private static final int[][] BY_LENGTH;
    /** By place in TARGETS: whether it is a trigger, which has no halves. */
    private static final boolean[] TRIGGER = new boolean[TARGETS.length];

    static {
        if (StandardButton.ALL.length + 3 * StandardAxis.ALL.length > Long.SIZE) {
            throw new AssertionError("more targets than a line's bit set holds");
        }
        for (StandardButton button : StandardButton.ALL) {
            TARGETS[button.ordinal()] = ascii(button.key);
        }
        for (StandardAxis axis : StandardAxis.ALL) {
            TARGETS[StandardButton.ALL.length + axis.ordinal()] = ascii(axis.key);
            TRIGGER[StandardButton.ALL.length + axis.ordinal()] = axis.isTrigger();
        }
        int longest = 0;
        for (byte[] name : TARGETS) {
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

    /** Thrown inside parsing only, to give up on a line with one message. */
    static final class Malformed extends Exception {
        private static final long serialVersionUID = 1L;

        Malformed(String message) {
            super(message, null, false, false);
        }
    }

    /**
     * Checks one line, the bytes of {@code text} from {@code from} to
     * {@code to}, in UTF-8. Returns null for a line with nothing to use: blank, a
     * comment, or a line for a platform this library does not run on.
     */
    static MappingLine parse(byte[] text, int from, int to, String source, int number) throws Malformed {
        return read(text, from, to, source, number, null, true);
    }

    /**
     * A line of the table shipped in the jar, which the build checks (every
     * line well formed): only what finding it takes is read now, the GUID,
     * the name and the platform, which is the last one given. Null for a line
     * with nothing to use, as from {@link #parse}.
     */
    static MappingLine unchecked(byte[] text, int from, int to, String source, int number) {
        try {
            return read(text, from, to, source, number, null, false);
        } catch (Malformed notForUs) {
            return null; // none in the shipped table, which the build checks
        }
    }

    /** The value of the last {@code platform:} field among the fields from {@code from} to {@code end}, or null. */
    private static String lastPlatform(byte[] text, int from, int end) {
        for (int fieldEnd = end; fieldEnd > from; ) {
            int fieldStart = fieldEnd;
            while (text[fieldStart - 1] != ',') {
                fieldStart--;
            }
            int b = trimEnd(text, fieldStart, fieldEnd);
            int a = trimStart(text, fieldStart, b);
            int colon = indexOf(text, ':', a, b);
            if (colon > a && equal(text, a, trimEnd(text, a, colon), PLATFORM_KEY)) {
                return platform(text, trimStart(text, colon + 1, b), b);
            }
            fieldEnd = fieldStart - 1;
        }
        return null;
    }

    // What trim() keeps: the first and last characters above a space. A byte
    // of a character beyond ASCII is above any of those.
    private static int trimStart(byte[] text, int from, int to) {
        while (from < to && (text[from] & 0xff) <= ' ') {
            from++;
        }
        return from;
    }

    private static int trimEnd(byte[] text, int from, int to) {
        while (to > from && (text[to - 1] & 0xff) <= ' ') {
            to--;
        }
        return to;
    }

    // What ends a scan, by byte: line breaks; a key (',' or ':'); a field (',').
    static final byte[] BREAKS = new byte[256];
    private static final byte[] KEY_STOPS = new byte[256];
    private static final byte[] COMMA = new byte[256];

    static {
        BREAKS['\n'] = BREAKS['\r'] = 1;
        KEY_STOPS[','] = KEY_STOPS[':'] = 1;
        COMMA[','] = 1;
    }

    /**
     * Where the first byte that {@code stops} marks is, from {@code from}, or
     * {@code to}. Every walk over the bytes of a line goes through here, so
     * that a fresh JVM compiles it after a few lines, and the walks of the
     * methods still interpreted then run compiled.
     */
    static int scan(byte[] text, int from, int to, byte[] stops) {
        while (from < to && stops[text[from] & 0xff] == 0) {
            from++;
        }
        return from;
    }

    private static int indexOf(byte[] text, char c, int from, int to) {
        for (int i = from; i < to; i++) {
            if (text[i] == c) {
                return i;
            }
        }
        return -1;
    }

    /** Whether the text from {@code from} to {@code to} is {@code name}. */
    private static boolean equal(byte[] text, int from, int to, byte[] name) {
        if (to - from != name.length) {
            return false;
        }
        for (int i = 0; i < name.length; i++) {
            if (text[from + i] != name[i]) {
                return false;
            }
        }
        return true;
    }

    private static byte[] ascii(String text) {
        return text.getBytes(StandardCharsets.US_ASCII);
    }

    // UTF-8, leniently: the ends are always at an ASCII byte or a line's
    // end, so a piece decodes as it would within the whole text.
    private static String string(byte[] text, int from, int to) {
        return new String(text, from, to - from, StandardCharsets.UTF_8);
    }

    /**
     * Reads the fields of a line as {@code split(",")} and {@code trim()}
     * would give them, by index; {@code elements}, when not null, receives
     * the elements. Unless {@code check}, only the platform is read of the
     * fields.
     */
    private static MappingLine read(byte[] text, int from, int to, String source, int number,
            List<Element> elements, boolean check) throws Malformed {
        int end = trimEnd(text, from, to);
        int start = trimStart(text, from, end);
        if (start == end || text[start] == '#') {
            return null;
        }
        int guidEnd = scan(text, start, end, COMMA);
        int nameEnd = guidEnd == end ? end : scan(text, guidEnd + 1, end, COMMA);
        if (nameEnd == end) {
            throw new Malformed("expected GUID,name,mappings...");
        }
        String guid = guid(text, start, trimEnd(text, start, guidEnd));
        int nameStart = trimStart(text, guidEnd + 1, nameEnd);
        if (nameStart == nameEnd) {
            throw new Malformed("the name is empty");
        }
        int nameStop = trimEnd(text, nameStart, nameEnd);
        Fields fields = new Fields(elements);
        if (!check) {
            fields.platform = lastPlatform(text, nameEnd, end);
        }
        for (int at = nameEnd + 1; check && at <= end; ) {
            at = field(text, at, end, fields);
        }
        String platform = fields.platform;
        if (platform == null) {
            throw new Malformed("no platform: element");
        }
        if (!platform.equals(WINDOWS) && !platform.equals(MAC) && !platform.equals(LINUX)) {
            return null;
        }
        return new MappingLine(guid, nameStart - start, nameStop - start, platform, source, number,
                Arrays.copyOfRange(text, start, end), fields.quirks);
    }

    /** What the fields of a line have given so far. */
    private static final class Fields {
        final List<Element> elements; // null while only checking
        String platform;
        long seen; // the targets bound so far, by slot: the buttons, then each axis whole and by half
        List<String> quirks; // null for none, as for most lines

        Fields(List<Element> elements) {
            this.elements = elements;
        }

        void quirk(String quirk) {
            quirks = MappingLine.quirk(quirks, quirk);
        }
    }

    /**
     * Reads the field that starts at {@code at} into {@code fields}; returns
     * where the next one starts. A method of its own, called for every
     * field, and small (the messages are made elsewhere), so that a fresh JVM
     * compiles it after a few lines.
     */
    private static int field(byte[] text, int at, int end, Fields fields) throws Malformed {
        int fieldEnd = scan(text, at, end, KEY_STOPS);
        int colon = -1;
        if (fieldEnd < end && text[fieldEnd] == ':') {
            colon = fieldEnd;
            fieldEnd = scan(text, fieldEnd + 1, end, COMMA);
        }
        int next = fieldEnd + 1;
        int a = at; // the field, trimmed, is [a, b)
        int b = fieldEnd;
        while (a < b && (text[a] & 0xff) <= ' ') {
            a++;
        }
        while (b > a && (text[b - 1] & 0xff) <= ' ') {
            b--;
        }
        if (a == b) {
            return next; // the trailing comma
        }
        if (colon <= a) { // no colon, or nothing before it (trimming never passes one)
            throw new Malformed(message(NOT_KEY_VALUE, text, a, colon, colon, b));
        }
        int keyEnd = colon; // the key is [a, keyEnd), the value [value, b)
        while ((text[keyEnd - 1] & 0xff) <= ' ') {
            keyEnd--;
        }
        int value = colon + 1;
        while (value < b && (text[value] & 0xff) <= ' ') {
            value++;
        }
        if (keyEnd - a == PLATFORM_KEY.length && text[a] == 'p' && equal(text, a, keyEnd, PLATFORM_KEY)) {
            if (fields.platform != null) {
                fields.quirk(message(PLATFORM_TWICE, text, a, keyEnd, value, b));
            }
            fields.platform = platform(text, value, b);
            return next;
        }
        int targetHalf = text[a] == '+' ? 1 : text[a] == '-' ? -1 : 0;
        // The target, looked up here rather than in a method of its own, as
        // are the numbers below: a fresh JVM's first compilation of a method
        // inlines only the smallest of those it calls.
        int keyStart = targetHalf == 0 ? a : a + 1;
        int length = keyEnd - keyStart;
        int target = -1;
        if (length < BY_LENGTH.length) {
            for (int candidate : BY_LENGTH[length]) {
                byte[] name = TARGETS[candidate];
                int i = 0;
                while (i < length && name[i] == text[keyStart + i]) {
                    i++;
                }
                if (i == length) {
                    target = candidate;
                    break;
                }
            }
        }
        if (value == b) {
            // The community's readers take an element without a source as no binding at all.
            if (target >= 0) {
                fields.quirk(message(NO_SOURCE, text, a, keyEnd, value, b));
            }
            return next;
        }
        int buttons = StandardButton.ALL.length;
        if (targetHalf != 0 && (target < buttons || TRIGGER[target])) {
            // Unknown keys (misc1, the paddles, touchpad, hints, checksums,
            // SDK bounds, new ones) are allowed, but not with a half either.
            throw new Malformed(message(HALF_OF_NO_STICK, text, a, keyEnd, value, b));
        }
        if (target < 0) {
            return next; // a key the standard layout has no use for
        }
        // The source: bN, aN, +aN, -aN (optionally ending in ~) or hN.M.
        int sourceHalf = text[value] == '+' ? 1 : text[value] == '-' ? -1 : 0;
        int first = sourceHalf == 0 ? value : value + 1;
        boolean inverted = text[b - 1] == '~';
        int last = inverted ? b - 1 : b;
        byte kind = first < last ? text[first] : 0;
        int index;
        int hatMask = 0;
        if (kind == 'h' && sourceHalf == 0 && !inverted) {
            int dot = indexOf(text, '.', first + 1, last);
            index = dot < 0 ? -1 : number(text, first + 1, dot);
            hatMask = dot < 0 ? -1 : number(text, dot + 1, last);
            if (index >= 0 && hatMask >= 0 && (hatMask < 1 || hatMask > 15)) {
                throw new Malformed(message(BAD_HAT_MASK, text, a, keyEnd, value, b));
            }
        } else if (kind == 'a' || (kind == 'b' && sourceHalf == 0 && !inverted)) {
            index = last - first > 1 && last - first <= 5 ? 0 : -1; // one to four digits
            for (int i = first + 1; index >= 0 && i < last; i++) {
                int digit = text[i] - '0';
                index = digit >= 0 && digit <= 9 ? 10 * index + digit : -1;
            }
        } else {
            index = -1;
        }
        if (index < 0 || hatMask < 0) {
            throw new Malformed(message(BAD_SOURCE, text, a, keyEnd, value, b));
        }
        int slot = target < buttons ? target : buttons + 3 * (target - buttons) + targetHalf + 1;
        if ((fields.seen & 1L << slot) != 0) {
            // The community's readers accept a key given twice and act on both elements.
            fields.quirk(message(TWICE, text, a, keyEnd, value, b));
        }
        if ((hatMask & hatMask - 1) != 0) {
            fields.quirk(message(SEVERAL_DIRECTIONS, text, a, keyEnd, value, b));
        }
        fields.seen |= 1L << slot;
        if (fields.elements != null) {
            fields.elements.add(element(text, target, targetHalf, (char) kind, index, sourceHalf, inverted, hatMask,
                    a, keyEnd, colon, value, b));
        }
        return next;
    }

    private static Element element(byte[] text, int target, int targetHalf, char kind, int index, int sourceHalf,
            boolean inverted, int hatMask, int a, int keyEnd, int colon, int value, int b) {
        int buttons = StandardButton.ALL.length;
        StandardButton button = target < buttons ? StandardButton.ALL[target] : null;
        StandardAxis axis = target < buttons ? null : StandardAxis.ALL[target - buttons];
        // The field as it is, unless it had spaces around its colon.
        String element = keyEnd == colon && value == colon + 1 ? string(text, a, b)
                : string(text, a, keyEnd) + ":" + string(text, value, b);
        return new Element(button, axis, targetHalf, kind, index, sourceHalf, inverted, hatMask, element);
    }

    // What a field's message says; the field is the key [a, keyEnd) and the value [value, b).
    private static final int NOT_KEY_VALUE = 0;
    private static final int PLATFORM_TWICE = 1;
    private static final int NO_SOURCE = 2;
    private static final int HALF_OF_NO_STICK = 3;
    private static final int BAD_SOURCE = 4;
    private static final int BAD_HAT_MASK = 5;
    private static final int TWICE = 6;
    private static final int SEVERAL_DIRECTIONS = 7;

    private static String message(int what, byte[] text, int a, int keyEnd, int value, int b) {
        switch (what) {
            case NOT_KEY_VALUE:
                return quoted(text, a, b) + " is not key:value";
            case PLATFORM_TWICE:
                return "\"platform\" appears twice; the later " + quoted(text, a, b) + " counts";
            case NO_SOURCE:
                return quoted(text, a, b) + " has no source; it binds nothing";
            case HALF_OF_NO_STICK:
                return quoted(text, a, keyEnd) + ": only a stick axis has halves";
            case BAD_SOURCE:
                return "\"" + string(text, a, keyEnd) + ":" + string(text, value, b)
                        + "\": expected bN, aN, +aN, -aN (optionally ending in ~) or hN.M";
            case BAD_HAT_MASK:
                return "\"" + string(text, a, keyEnd) + ":" + string(text, value, b)
                        + "\": a hat mask is 1 to 15 (1 up, 2 right, 4 down, 8 left)";
            case TWICE:
                return quoted(text, a, keyEnd) + " appears twice; " + quoted(text, a, b)
                        + " is used as well as the earlier one";
            default:
                return quoted(text, a, b) + " names several hat directions; any of them counts";
        }
    }

    private static String quoted(byte[] text, int from, int to) {
        return "\"" + string(text, from, to) + "\"";
    }

    /**
     * The GUID field, normalised ({@link GamepadGuid#normalise}, or
     * {@link GamepadGuid#XINPUT} in any case). Plain hex digits, as nearly
     * every line has, are handled here without a string per digit.
     */
    private static String guid(byte[] text, int from, int to) throws Malformed {
        if (to - from == 32) {
            char[] digits = new char[32];
            for (int i = 0; i < 32; i++) {
                char c = (char) text[from + i];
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
        List<String> more = quirks == null ? new ArrayList<String>(1) : quirks;
        more.add(quirk);
        return more;
    }

    /** The platform a value names: one of the constants, else the value as it is. */
    private static String platform(byte[] text, int from, int to) {
        for (int i = 0; i < PLATFORMS.length; i++) {
            if (equal(text, from, to, PLATFORM_NAMES[i])) {
                return PLATFORMS[i];
            }
        }
        return string(text, from, to);
    }

    /** The decimal number from {@code from} to {@code to} (one to four ASCII digits), or -1. */
    private static int number(byte[] text, int from, int to) {
        if (from >= to || to - from > 4) {
            return -1;
        }
        int number = 0;
        for (int i = from; i < to; i++) {
            int digit = text[i] - '0';
            if (digit < 0 || digit > 9) {
                return -1;
            }
            number = 10 * number + digit;
        }
        return number;
    }
}
