package com.corvanite.input.gamepad;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.Reader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * Controller mappings in the widely used community mapping format: one
 * controller a line, {@code GUID,name,a:b0,b:b1,...,leftx:a0,...,platform:Linux,}.
 * Community-maintained files of such lines exist for most controllers; load
 * one with {@link #load(Path)} and add lines of your own with {@link #add}.
 *
 * <p>Only lines for Windows, Mac OS X and Linux are kept; each is used on its
 * own platform. <b>Later lines win:</b> a line for a GUID that an earlier line
 * already mapped replaces it, so lines added after a community file correct
 * it. A replacement that maps differently is reported as a
 * {@link MappingProblem.Kind#CONFLICT}; repeating a line changes nothing.
 * A device is matched by its exact GUID (the name checksum in bytes 2-3 is
 * ignored on both sides), then by its GUID with the version zeroed: among
 * lines for other versions of the same pad, the one added first.
 *
 * <p>Nothing here throws for bad content: a malformed line is reported in
 * {@link #problems()} and skipped, and the rest is read. Only reading a file
 * or reader can fail, with its {@link IOException}.
 *
 * <p>Thread: not synchronised. Fill it before the devices that should use it
 * attach, on the thread that drives {@link NativeGamepad} or before that
 * thread starts; devices are mapped when they attach.
 */
public final class MappingDatabase {
    // The lines of each platform kept, by normalised GUID.
    private final Platform[] platforms = {
        new Platform(MappingLine.WINDOWS), new Platform(MappingLine.MAC), new Platform(MappingLine.LINUX)};
    private final ArrayList<MappingProblem> problems = new ArrayList<>();
    private final List<MappingProblem> problemView = Collections.unmodifiableList(problems);
    private int addedLines;

    // Lines to read when first needed (the shipped table): until a device
    // is looked up, a game pays nothing for them at its start.
    private volatile Runnable reader;
    private boolean reading; // guarded by this, while the reader runs

    /** An empty database. */
    public MappingDatabase() {}

    /** Has {@code reader} fill this database (on whatever thread first uses it) before anything else is done with it. */
    void readWhenNeeded(Runnable reader) {
        this.reader = reader;
    }

    private void ready() {
        if (reader == null) {
            return;
        }
        synchronized (this) {
            Runnable pending = reader;
            if (pending != null && !reading) { // the reader's own lines come here too
                reading = true;
                try {
                    pending.run();
                } finally {
                    reading = false;
                    reader = null;
                }
            }
        }
    }

    /**
     * Reads a file of mapping lines in UTF-8. Bytes that are not valid UTF-8
     * (names are display text, and some files have them) become U+FFFD; no
     * line is lost for them.
     *
     * @param file the file
     * @return the number of lines taken (for this or another platform)
     * @throws IOException if the file cannot be read
     */
    public int load(Path file) throws IOException {
        try (InputStream in = Files.newInputStream(file)) {
            return load(in, String.valueOf(file.getFileName()));
        }
    }

    /** Reads mapping lines in UTF-8 until the end of {@code in}, which stays open; as {@link #load(Path)}. */
    int load(InputStream in, String sourceName) throws IOException {
        return load(in, sourceName, false);
    }

    /**
     * As {@link #load(InputStream, String)}; {@code checked}: the lines were
     * checked when the jar was built, so each is read only as far as finding
     * it takes, the rest when a device needs it, and nothing is reported.
     */
    int load(InputStream in, String sourceName, boolean checked) throws IOException {
        Lines lines = new Lines(sourceName + ":", 0);
        lines.checked = checked;
        // The lines are read as bytes: every character they are made of is
        // ASCII, and the rest (names, mostly) is decoded where it is kept.
        byte[] buffer = new byte[1 << 16];
        int kept = 0; // the start of a line that the next read continues
        for (int n; (n = in.read(buffer, kept, buffer.length - kept)) >= 0; ) {
            kept = lines.feed(buffer, kept + n, false);
            if (kept == buffer.length) {
                buffer = Arrays.copyOf(buffer, 2 * buffer.length);
            }
        }
        lines.feed(buffer, kept, true);
        return lines.taken;
    }

    /**
     * Reads mapping lines until the end of {@code reader}, which stays open.
     *
     * @param reader where the lines come from (a lone surrogate, which no
     *     text in UTF-8 can hold, becomes "?" in a name)
     * @param sourceName how messages name this source, e.g. a file name
     * @return the number of lines taken (for this or another platform)
     * @throws IOException if {@code reader} fails
     */
    public int load(Reader reader, String sourceName) throws IOException {
        Lines lines = new Lines(sourceName + ":", 0);
        char[] buffer = new char[1 << 16];
        int kept = 0; // the start of a line that the next read continues
        for (int n; (n = reader.read(buffer, kept, buffer.length - kept)) >= 0; ) {
            int length = kept + n;
            int whole = length;
            while (whole > 0 && buffer[whole - 1] != '\n' && buffer[whole - 1] != '\r') {
                whole--;
            }
            lines.feed(utf8(buffer, whole), false);
            kept = length - whole;
            System.arraycopy(buffer, whole, buffer, 0, kept);
            if (kept == buffer.length) {
                buffer = Arrays.copyOf(buffer, 2 * buffer.length);
            }
        }
        lines.feed(utf8(buffer, kept), true);
        return lines.taken;
    }

    /**
     * Adds one or more lines of an application's own (separated by line
     * breaks); they win over every line added before.
     *
     * @param lines the mapping lines
     * @return the number of lines taken (for this or another platform)
     */
    public int add(String lines) {
        Lines added = new Lines("added line ", addedLines);
        added.feed(lines.getBytes(StandardCharsets.UTF_8), true);
        addedLines = added.number;
        return added.taken;
    }

    // Whole lines only, so that no pair of surrogates is cut.
    private static byte[] utf8(char[] text, int length) {
        return new String(text, 0, length).getBytes(StandardCharsets.UTF_8);
    }

    /**
     * Splits text, given in pieces as it is read, into lines where
     * {@link BufferedReader#readLine()} would (at \n, \r or \r\n), and takes
     * each as soon as it is whole: a reader that fails midway leaves the
     * lines before it taken.
     */
    private final class Lines {
        private final String source;
        int number;
        int taken;
        private boolean afterCr; // the last piece ended in \r, so a \n first in the next one is its end
        boolean checked;

        Lines(String source, int number) {
            this.source = source;
            this.number = number;
        }

        /**
         * Takes the whole lines in {@code text}'s first {@code length}
         * bytes, and at the end of the text the rest as a line; returns
         * the length of the rest otherwise, moved to the start of {@code text}.
         */
        int feed(byte[] text, int length, boolean atEnd) {
            int start = afterCr && length > 0 && text[0] == '\n' ? 1 : 0;
            if (length > 0) {
                afterCr = false;
            }
            for (int i = start; (i = MappingLine.scan(text, i, length, MappingLine.BREAKS)) < length; i++) {
                byte c = text[i];
                line(text, start, i);
                if (c == '\r' && i + 1 == length) {
                    afterCr = true;
                } else if (c == '\r' && text[i + 1] == '\n') {
                    i++;
                }
                start = i + 1;
            }
            if (atEnd) {
                if (start < length) {
                    line(text, start, length);
                }
                return 0;
            }
            System.arraycopy(text, start, text, 0, length - start);
            return length - start;
        }

        void feed(byte[] text, boolean atEnd) {
            feed(text, text.length, atEnd);
        }

        private void line(byte[] text, int from, int to) {
            if (take(text, from, to, source, ++number, checked)) {
                taken++;
            }
        }
    }

    /** One platform's lines. */
    private static final class Platform {
        final String name;
        // In the order each GUID was first added: a replaced line keeps its
        // place, as it does in the community's readers.
        final Map<String, MappingLine> lines = new LinkedHashMap<>();
        // By GUID with the version zeroed, for the fallback match: the GUIDs
        // of the lines in that order. Made when first needed, as only a
        // device without a line of its own needs it; volatile for the shipped
        // table, which every registry shares.
        volatile Map<String, List<String>> versionless;

        Platform(String name) {
            this.name = name;
        }

        Map<String, List<String>> versionless() {
            Map<String, List<String>> made = versionless;
            if (made == null) {
                made = new HashMap<>();
                for (String guid : lines.keySet()) {
                    String loose = GamepadGuid.withoutVersion(guid);
                    if (loose == null) {
                        continue;
                    }
                    // No lambda: the first one a JVM meets costs it milliseconds to link.
                    List<String> guids = made.get(loose);
                    if (guids == null) {
                        guids = new ArrayList<>(1);
                        made.put(loose, guids);
                    }
                    guids.add(guid);
                }
                versionless = made;
            }
            return made;
        }
    }

    private Platform platform(String name) {
        ready();
        for (Platform platform : platforms) {
            if (platform.name.equals(name)) {
                return platform;
            }
        }
        return null;
    }

    /**
     * The problems found so far in the lines.
     *
     * @return them oldest first: a read-only view that follows later ones
     */
    public List<MappingProblem> problems() {
        ready();
        return problemView;
    }

    /** Forgets the problems found so far. */
    public void clearProblems() {
        ready();
        problems.clear();
    }

    /**
     * Counts the controllers mapped.
     *
     * @return their number, over all platforms
     */
    public int size() {
        ready();
        int size = 0;
        for (Platform platform : platforms) {
            size += platform.lines.size();
        }
        return size;
    }

    /** The line for a device, or null; see {@link #find(List, List, String, String, List)}. */
    MappingLine find(String platform, String guid) {
        List<MappingDatabase> one = Collections.singletonList(this);
        return find(one, one, platform, guid, null);
    }

    /**
     * The line for a device from several databases, as if they were one list
     * in which later lines replace earlier ones in place: the exact GUID first
     * (the first database of {@code byPriority} that has it), then, when the
     * GUID has a vendor and a product number, the GUID with the version zeroed
     * on both sides, where the line added first counts ({@code byAge} lists
     * the databases oldest first) in its latest replacement.
     *
     * @param others when not null, receives the other lines the fallback chose
     *     among that map differently from the chosen one
     */
    static MappingLine find(List<MappingDatabase> byPriority, List<MappingDatabase> byAge,
            String platform, String guid, List<MappingLine> others) {
        MappingLine line = exactly(byPriority, platform, guid);
        if (line != null) {
            return line;
        }
        String loose = GamepadGuid.withoutVersion(guid);
        if (loose == null) {
            return null;
        }
        String chosen = null;
        for (MappingDatabase database : byAge) {
            Platform lines = database.platform(platform);
            List<String> guids = lines == null ? null : lines.versionless().get(loose);
            if (guids == null) {
                continue;
            }
            for (String candidate : guids) {
                if (chosen == null) {
                    chosen = candidate;
                } else if (others != null && !candidate.equals(chosen)) {
                    others.add(exactly(byPriority, platform, candidate));
                }
            }
            if (chosen != null && others == null) {
                break;
            }
        }
        if (chosen == null) {
            return null;
        }
        MappingLine fallback = exactly(byPriority, platform, chosen);
        if (others != null) {
            // Only lines that would map differently make the choice matter.
            for (int i = others.size() - 1; i >= 0; i--) {
                if (others.get(i).canonical().equals(fallback.canonical())) {
                    others.remove(i);
                }
            }
        }
        return fallback;
    }

    private static MappingLine exactly(List<MappingDatabase> byPriority, String platform, String guid) {
        for (MappingDatabase database : byPriority) {
            Platform lines = database.platform(platform);
            MappingLine line = lines == null ? null : lines.lines.get(guid);
            if (line != null) {
                return line;
            }
        }
        return null;
    }

    private boolean take(byte[] text, int from, int to, String source, int number, boolean checked) {
        ready(); // lines read later come after those
        MappingLine line;
        try {
            line = checked ? MappingLine.unchecked(text, from, to, source, number)
                    : MappingLine.parse(text, from, to, source, number);
        } catch (MappingLine.Malformed e) {
            problems.add(malformed(source, number, e));
            return false;
        }
        if (line == null) {
            return false;
        }
        if (line.quirks != null) {
            for (String quirk : line.quirks) {
                problems.add(new MappingProblem(MappingProblem.Kind.QUIRK,
                        line.where() + ": " + quirk + "; the line is used"));
            }
        }
        Platform platform = platform(line.platform);
        MappingLine earlier = platform.lines.put(line.guid, line);
        if (earlier == null) {
            platform.versionless = null; // a new GUID: made again when next needed
        } else if (earlier.canonical().equals(line.canonical())) {
            platform.lines.put(line.guid, earlier); // a repeat: the first keeps its place for messages
        } else {
            problems.add(conflict(line, earlier));
        }
        return true;
    }

    // The messages, apart: a fresh JVM compiles the method that takes every line sooner when it is small.
    private static MappingProblem malformed(String source, int number, MappingLine.Malformed e) {
        return new MappingProblem(MappingProblem.Kind.MALFORMED_LINE,
                source + number + ": " + e.getMessage() + "; line skipped");
    }

    private static MappingProblem conflict(MappingLine line, MappingLine earlier) {
        return new MappingProblem(MappingProblem.Kind.CONFLICT,
                line.where() + ": \"" + line.name() + "\" (" + line.guid + ", " + line.platform
                        + ") maps differently from " + earlier.where() + " (\"" + earlier.name()
                        + "\"); the later line is used");
    }
}
