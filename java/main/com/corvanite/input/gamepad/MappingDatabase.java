package com.corvanite.input.gamepad;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.Reader;
import java.io.StringReader;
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
 * ignored on both sides), then by its GUID with the version zeroed.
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
    // The same lines by GUID with the version zeroed, for the fallback match.
    private final Map<String, MappingLine> versionless = new HashMap<>();
    private final ArrayList<MappingProblem> problems = new ArrayList<>();
    private final List<MappingProblem> problemView = Collections.unmodifiableList(problems);
    private int addedLines;

    /** An empty database. */
    public MappingDatabase() {}

    /**
     * Reads a file of mapping lines in UTF-8.
     *
     * @param file the file
     * @return the number of lines taken (for this or another platform)
     * @throws IOException if the file cannot be read
     */
    public int load(Path file) throws IOException {
        try (Reader reader = Files.newBufferedReader(file, StandardCharsets.UTF_8)) {
            return load(reader, String.valueOf(file.getFileName()));
        }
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
        for (String line; (line = lines.readLine()) != null; ) {
            number++;
            if (take(line, sourceName + ":" + number)) {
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
                if (take(line, "added line " + ++addedLines)) {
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

    /**
     * The line for a device, or null: the exact GUID first, then, when the GUID
     * has a vendor and a product number, the GUID with the version zeroed on
     * both sides. When several lines differ only in the version, the fallback
     * is the latest line written for any version (version 0), or failing that
     * the latest line.
     */
    MappingLine find(String platform, String guid) {
        MappingLine line = exact.get(platform + " " + guid);
        if (line == null) {
            String loose = GamepadGuid.withoutVersion(guid);
            if (loose != null) {
                line = versionless.get(platform + " " + loose);
            }
        }
        return line;
    }

    private static boolean isForAnyVersion(MappingLine line) {
        return line.guid.startsWith("0000", 24);
    }

    private boolean take(String text, String where) {
        MappingLine line;
        try {
            line = MappingLine.parse(text, where);
        } catch (MappingLine.Malformed e) {
            problems.add(new MappingProblem(MappingProblem.Kind.MALFORMED_LINE,
                    where + ": " + e.getMessage() + "; line skipped"));
            return false;
        }
        if (line == null) {
            return false;
        }
        String key = line.platform + " " + line.guid;
        MappingLine earlier = exact.get(key);
        if (earlier != null && earlier.canonical.equals(line.canonical)) {
            return true; // a repeat: the first keeps its place for messages
        }
        if (earlier != null) {
            problems.add(new MappingProblem(MappingProblem.Kind.CONFLICT,
                    where + ": \"" + line.name + "\" (" + line.guid + ", " + line.platform
                            + ") maps differently from " + earlier.where + " (\"" + earlier.name
                            + "\"); the later line is used"));
        }
        exact.put(key, line);
        String loose = GamepadGuid.withoutVersion(line.guid);
        if (loose != null) {
            // A line written for every version beats one for another version.
            MappingLine fallback = versionless.get(line.platform + " " + loose);
            if (fallback == null || !isForAnyVersion(fallback) || isForAnyVersion(line)) {
                versionless.put(line.platform + " " + loose, line);
            }
        }
        return true;
    }
}
