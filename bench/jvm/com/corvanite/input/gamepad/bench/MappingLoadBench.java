package com.corvanite.input.gamepad.bench;

import com.corvanite.input.gamepad.MappingDatabase;
import com.corvanite.input.gamepad.ShippedLookup;
import com.corvanite.input.gamepad.StandardGamepads;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.StringReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;

/**
 * What the mappings cost an application at start: the table shipped in the
 * jar (read when the first device is looked up) and a community file of
 * 2,000 lines loaded on top. Measured once cold, as a fresh JVM meets it, and
 * as the median of warm repetitions. Prints one markdown table; the target
 * (under 20 ms) is marked, never enforced.
 *
 * usage: MappingLoadBench [ROUNDS]
 */
public final class MappingLoadBench {
    private static final double TARGET_MILLIS = 20;
    private static final int FILE_LINES = 2000;
    private static final int WARM_UP = 40;

    private MappingLoadBench() {}

    public static void main(String[] arguments) throws IOException {
        int rounds = arguments.length > 0 ? Integer.parseInt(arguments[0]) : 51;
        String shipped = resource("linux-mappings.txt") + resource("macos-mappings.txt");
        Path file = Files.createTempFile("community-", ".txt");
        try {
            Files.write(file, communityFile(shipped), StandardCharsets.UTF_8);
            String lookedUp = firstLinuxGuid(shipped);

            // Cold: the first registry of this JVM, then the file, then the first lookup of a pad,
            // which reads the shipped table (a registry reads it when a device is first looked up).
            long start = System.nanoTime();
            StandardGamepads pads = new StandardGamepads(null);
            long shippedDone = System.nanoTime();
            MappingDatabase community = new MappingDatabase();
            int taken = community.load(file);
            long loaded = System.nanoTime();
            // The first pad that attaches is looked up in the shipped table, which is read then.
            boolean found = ShippedLookup.has("Linux", lookedUp);
            long end = System.nanoTime();
            if (pads.devices().size() != 0 || taken != FILE_LINES || !found) {
                throw new AssertionError(taken + " lines taken of " + FILE_LINES + ", found " + found);
            }
            double coldShipped = (shippedDone - start) / 1e6;
            double coldLoaded = (loaded - start) / 1e6;
            double coldBoth = (end - start) / 1e6;

            // Warm: the same work again, the shipped table read from its text as the jar holds it,
            // after as many unmeasured rounds again for the JVM to compile the parser.
            double[] warm = new double[rounds];
            int size = 0;
            for (int round = -WARM_UP; round < rounds; round++) {
                long before = System.nanoTime();
                MappingDatabase table = new MappingDatabase();
                table.load(new StringReader(shipped), "shipped");
                MappingDatabase lines = new MappingDatabase();
                lines.load(file);
                if (round >= 0) {
                    warm[round] = (System.nanoTime() - before) / 1e6;
                }
                size = table.size() + lines.size();
            }
            Arrays.sort(warm);
            double warmMedian = warm[rounds / 2];

            System.out.println("| case | ms | target | status |");
            System.out.println("|---|---|---|---|");
            row("first StandardGamepads of the JVM, cold", coldShipped, false);
            row("then a " + FILE_LINES + "-line file loaded, cold", coldLoaded, false);
            row("then the first pad looked up in the shipped table, cold: the shipped table and the file in all",
                    coldBoth, true);
            row("shipped table and a " + FILE_LINES + "-line file, warm (median of " + rounds + ", " + size
                    + " GUIDs)", warmMedian, true);
        } finally {
            Files.delete(file);
        }
    }

    private static void row(String what, double millis, boolean target) {
        String mark = !target ? "-" : millis < TARGET_MILLIS ? "met" : "missed";
        System.out.printf("| %s | %.2f | %s | %s |%n", what, millis, target ? "< 20 ms" : "-", mark);
    }

    private static String resource(String name) throws IOException {
        try (InputStream in = MappingDatabase.class.getResourceAsStream(name)) {
            if (in == null) {
                throw new IOException(name + " is not in the classes jar");
            }
            try (BufferedReader reader = new BufferedReader(new InputStreamReader(in, StandardCharsets.UTF_8))) {
                return reader.lines().collect(Collectors.joining("\n", "", "\n"));
            }
        }
    }

    private static String firstLinuxGuid(String shipped) {
        for (String line : shipped.split("\n")) {
            if (!line.startsWith("#") && line.contains("platform:Linux")) {
                return line.substring(0, line.indexOf(','));
            }
        }
        throw new AssertionError("no Linux line in the shipped table");
    }

    /** 2,000 lines like a community file's: the shipped lines over and over, each with a GUID of its own. */
    private static List<String> communityFile(String shipped) {
        List<String> source = new ArrayList<>();
        for (String line : shipped.split("\n")) {
            if (!line.startsWith("#") && line.length() > 40 && !line.startsWith("xinput")) {
                source.add(line);
            }
        }
        List<String> lines = new ArrayList<>(FILE_LINES);
        for (int i = 0; i < FILE_LINES; i++) {
            String line = source.get(i % source.size());
            // Bytes 10-11 (zero in a real GUID) count the copies, so every GUID differs.
            lines.add(line.substring(0, 20) + String.format("%04x", i) + line.substring(24));
        }
        return lines;
    }
}
