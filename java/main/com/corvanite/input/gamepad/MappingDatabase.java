package com.corvanite.input.gamepad;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.Reader;
import java.io.StringReader;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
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
    // Keyed by platform + " " + normalised GUID.
    private final Map<String, MappingLine> exact = new HashMap<>();
    // By GUID with the version zeroed, for the fallback match: the keys of
    // the exact lines, in the order they were first added. A replaced line
    // keeps its place, as it does in the community's readers.
    private final Map<String, List<String>> versionless = new HashMap<>();
    private final ArrayList<MappingProblem> problems = new ArrayList<>();
    private final List<MappingProblem> problemView = Collections.unmodifiableList(problems);
    private int addedLines;

    /** An empty database. */
    public MappingDatabase() {}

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
            return load(lenientUtf8(in), String.valueOf(file.getFileName()));
        }
    }

    static Reader lenientUtf8(InputStream in) {
        CharsetDecoder decoder = StandardCharsets.UTF_8.newDecoder()
                .onMalformedInput(CodingErrorAction.REPLACE)
                .onUnmappableCharacter(CodingErrorAction.REPLACE);
        return new BufferedReader(new InputStreamReader(in, decoder), 1 << 16);
    }

    /**
     * Reads mapping lines until the end of {@code reader}, which stays open.
     *
     * @param reader where the lines come from
     * @param sourceName how messages name this source, e.g. a file name
     * @return the number of lines taken (for this or another platform)
     * @throws IOException if {@code reader} fails
     */
    public int load(Reader reader, String sourceName) throws IOException {
        BufferedReader lines = reader instanceof BufferedReader ? (BufferedReader) reader : new BufferedReader(reader);
        int taken = 0;
        int number = 0;
        String source = sourceName + ":";
        for (String line; (line = lines.readLine()) != null; ) {
            number++;
            if (take(line, source, number)) {
                taken++;
            }
        }
        return taken;
    }

    /**
     * Adds one or more lines of an application's own (separated by line
     * breaks); they win over every line added before.
     *
     * @param lines the mapping lines
     * @return the number of lines taken (for this or another platform)
     */
    public int add(String lines) {
        int taken = 0;
        try (BufferedReader reader = new BufferedReader(new StringReader(lines))) {
            for (String line; (line = reader.readLine()) != null; ) {
                if (take(line, "added line ", ++addedLines)) {
                    taken++;
                }
            }
        } catch (IOException impossible) {
            throw new AssertionError(impossible);
        }
        return taken;
    }

    /**
     * The problems found so far in the lines.
     *
     * @return them oldest first: a read-only view that follows later ones
     */
    public List<MappingProblem> problems() {
        return problemView;
    }

    /** Forgets the problems found so far. */
    public void clearProblems() {
        problems.clear();
    }

    /**
     * Counts the controllers mapped.
     *
     * @return their number, over all platforms
     */
    public int size() {
        return exact.size();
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
        String key = platform + " " + guid;
        MappingLine line = exactly(byPriority, key);
        if (line != null) {
            return line;
        }
        String loose = GamepadGuid.withoutVersion(guid);
        if (loose == null) {
            return null;
        }
        String looseKey = platform + " " + loose;
        String chosen = null;
        for (MappingDatabase database : byAge) {
            List<String> keys = database.versionless.get(looseKey);
            if (keys == null) {
                continue;
            }
            for (String candidate : keys) {
                if (chosen == null) {
                    chosen = candidate;
                } else if (others != null && !candidate.equals(chosen)) {
                    others.add(exactly(byPriority, candidate));
                }
            }
            if (chosen != null && others == null) {
                break;
            }
        }
        if (chosen == null) {
            return null;
        }
        MappingLine fallback = exactly(byPriority, chosen);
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

    private static MappingLine exactly(List<MappingDatabase> byPriority, String key) {
        for (MappingDatabase database : byPriority) {
            MappingLine line = database.exact.get(key);
            if (line != null) {
                return line;
            }
        }
        return null;
    }

    private boolean take(String text, String source, int number) {
        MappingLine line;
        try {
            line = MappingLine.parse(text, source, number);
        } catch (MappingLine.Malformed e) {
            problems.add(new MappingProblem(MappingProblem.Kind.MALFORMED_LINE,
                    source + number + ": " + e.getMessage() + "; line skipped"));
            return false;
        }
        if (line == null) {
            return false;
        }
        for (String quirk : line.quirks) {
            problems.add(new MappingProblem(MappingProblem.Kind.QUIRK,
                    line.where() + ": " + quirk + "; the line is used"));
        }
        String key = line.platform + " " + line.guid;
        MappingLine earlier = exact.get(key);
        if (earlier != null && earlier.canonical().equals(line.canonical())) {
            return true; // a repeat: the first keeps its place for messages
        }
        if (earlier != null) {
            problems.add(new MappingProblem(MappingProblem.Kind.CONFLICT,
                    line.where() + ": \"" + line.name + "\" (" + line.guid + ", " + line.platform
                            + ") maps differently from " + earlier.where() + " (\"" + earlier.name
                            + "\"); the later line is used"));
        }
        exact.put(key, line);
        String loose = GamepadGuid.withoutVersion(line.guid);
        if (loose != null && earlier == null) {
            versionless.computeIfAbsent(line.platform + " " + loose, k -> new ArrayList<>(1)).add(key);
        }
        return true;
    }
}
