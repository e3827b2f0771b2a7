package com.corvanite.input.gamepad;

import java.io.IOException;
import java.io.InputStream;
import java.io.StringReader;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.Map;

/**
 * The mapping lines a registry uses besides the application's own: the table
 * shipped in the jar, underneath everything, and the lines that the
 * environment variables of the community's convention name, on top.
 */
final class MappingTables {
    /** Mapping lines, separated by line breaks. */
    static final String CONFIG = "SDL_GAMECONTROLLERCONFIG";
    /** The path of a file of mapping lines. */
    static final String CONFIG_FILE = "SDL_GAMECONTROLLERCONFIG_FILE";

    /** The resources of the shipped table, one per platform that needs one. */
    static final String[] SHIPPED = {"linux-mappings.txt", "macos-mappings.txt"};

    private MappingTables() {}

    // Read once, when a device is first looked up, and never changed
    // afterwards. The build checks the table (MappingTablesTest), so that
    // read only indexes it.
    private static final class Shipped {
        static final MappingDatabase TABLE = new MappingDatabase();

        static {
            TABLE.readWhenNeeded(new Runnable() { // no lambda: the first one costs a JVM milliseconds to link
                @Override
                public void run() {
                    readShipped(TABLE, false);
                }
            });
        }
    }

    /** The table shipped in the jar; it must not be changed. */
    static MappingDatabase shipped() {
        return Shipped.TABLE;
    }

    /** The shipped table read as any other lines: every problem reported, as the build checks it. */
    static MappingDatabase readShipped() {
        MappingDatabase table = new MappingDatabase();
        readShipped(table, true);
        return table;
    }

    /** {@code check}: as other lines; otherwise each line is checked only when a device needs it. */
    private static void readShipped(MappingDatabase table, boolean check) {
        for (String resource : SHIPPED) {
            InputStream in = MappingTables.class.getResourceAsStream(resource);
            if (in == null) {
                continue; // a jar built without that platform's table
            }
            try (InputStream lines = in) {
                table.load(lines, resource, !check);
            } catch (IOException unreadable) {
                table.clearProblems(); // a broken jar: whatever was read is still good
            }
        }
    }

    /**
     * The lines the environment names, as one database: the file of
     * {@value #CONFIG_FILE} first, then the lines of {@value #CONFIG} on top.
     * A file that cannot be read is reported in {@code problems}.
     */
    static MappingDatabase environment(Map<String, String> environment, List<MappingProblem> problems) {
        MappingDatabase lines = new MappingDatabase();
        String file = environment.get(CONFIG_FILE);
        if (file != null && !file.isEmpty()) {
            try {
                Path path = Paths.get(file);
                lines.load(path);
            } catch (IOException | RuntimeException unreadable) {
                problems.add(new MappingProblem(MappingProblem.Kind.UNREADABLE_FILE, CONFIG_FILE + " names \""
                        + file + "\", which cannot be read (" + unreadable + "); its lines are missing"));
            }
        }
        String text = environment.get(CONFIG);
        if (text != null && !text.isEmpty()) {
            try {
                lines.load(new StringReader(text), CONFIG);
            } catch (IOException impossible) {
                throw new AssertionError(impossible);
            }
        }
        return lines;
    }
}
