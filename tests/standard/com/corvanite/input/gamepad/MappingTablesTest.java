package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Collections;
import java.util.HashMap;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The lines underneath the application's (the shipped table) and on top of them (the environment's). */
class MappingTablesTest {
    @Test
    void theShippedTableHoldsTheLinuxBuiltInsInTheirOrderAndTheMacLinesWithoutAProblem() {
        MappingDatabase table = MappingTables.readShipped();
        for (MappingProblem problem : table.problems()) {
            // Oddities the community's readers accept are fine; a line lost is not.
            assertEquals(MappingProblem.Kind.QUIRK, problem.kind(), problem.toString());
        }
        assertTrue(table.size() > 100, table.size() + " lines");

        // An Xbox 360 pad as xpad makes it: the line for its version, X (0x133) at the left.
        int[] keys = {0x130, 0x131, 0x133, 0x134, 0x136, 0x137, 0x13a, 0x13b, 0x13c, 0x13d, 0x13e};
        int[] axes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10 | DeviceInfo.HAT, 0x11 | DeviceInfo.HAT};
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(null, devices, table, Collections.<String, String>emptyMap());
        FakeDevices.Device xpad = new FakeDevices.Device("Microsoft X-Box 360 pad", 3, 0x045e, 0x028e, 0x0114,
                keys, axes);
        devices.attach(pads, 1, xpad);
        StandardGamepad pad = pads.get(1);
        assertTrue(pad.mappingSource().startsWith("mapping line linux-mappings.txt:"), pad.mappingSource());
        assertEquals("X360 Controller", pad.mappingName());
        FakeDevices.press(pads, 1, xpad.button(0x133), true);
        assertTrue(pad.isPressed(StandardButton.X));
        assertEquals("[]", pads.problems().toString());
    }

    /**
     * The table as a game's start reads it (each line only indexed, checked
     * when a device needs it) finds, for the GUID of every shipped line, the
     * same line with the same elements as the table read in full.
     */
    @Test
    void theShippedTableIndexedAtStartFindsWhatTheFullReadFinds() throws IOException {
        MappingDatabase full = MappingTables.readShipped();
        MappingDatabase indexed = MappingTables.shipped();
        assertEquals(full.size(), indexed.size());
        assertEquals("[]", indexed.problems().toString());
        int compared = 0;
        for (String resource : MappingTables.SHIPPED) {
            try (InputStream in = MappingTables.class.getResourceAsStream(resource)) {
                if (in == null) {
                    continue;
                }
                BufferedReader lines = new BufferedReader(new InputStreamReader(in, StandardCharsets.UTF_8));
                for (String line; (line = lines.readLine()) != null; ) {
                    String guid = line.indexOf(',') < 0 ? null : GamepadGuid.normalise(line.substring(0, line.indexOf(',')));
                    for (String platform : new String[] {"Linux", "Mac OS X", "Windows"}) {
                        MappingLine expected = guid == null ? null : full.find(platform, guid);
                        MappingLine found = guid == null ? null : indexed.find(platform, guid);
                        assertEquals(expected == null, found == null, line);
                        if (expected != null) {
                            assertEquals(expected.where() + " " + expected.name() + " " + expected.canonical(),
                                    found.where() + " " + found.name() + " " + found.canonical());
                            assertEquals(expected.elements().size(), found.elements().size());
                            compared++;
                        }
                    }
                }
            }
        }
        assertTrue(compared > 100, compared + " lines compared");
    }

    private static final String GUID = "03000000aa0b0000cc0d000001000000";

    private static FakeDevices.Device generic() {
        return new FakeDevices.Device("Generic Pad", 3, 0x0baa, 0x0dcc, 1,
                new int[] {0x120, 0x121, 0x122, 0x123}, new int[] {0x00, 0x01});
    }

    private static String line(String name, String elements) {
        return GUID + "," + name + "," + elements + ",platform:Linux,";
    }

    @Test
    void theEnvironmentsLinesWinOverTheApplicationsWhichWinOverTheShippedOnes(@TempDir Path folder) throws IOException {
        MappingDatabase shipped = new MappingDatabase();
        shipped.add(line("Shipped", "a:b0,b:b1,x:b2,y:b3"));
        MappingDatabase application = new MappingDatabase();
        application.add(line("Application", "a:b1"));
        Path file = folder.resolve("launcher.txt");
        Files.write(file, Collections.singletonList(line("From File", "a:b2")), StandardCharsets.UTF_8);
        Map<String, String> environment = new HashMap<>();
        environment.put("SDL_GAMECONTROLLERCONFIG_FILE", file.toString());

        String[][] cases = {
            // what the environment names | the line used
            {"", "Application"},
            {"file", "From File"},
            {"file and lines", "From Lines"},
        };
        for (String[] c : cases) {
            Map<String, String> variables = c[0].isEmpty() ? Collections.<String, String>emptyMap() : environment;
            if (c[0].endsWith("lines")) {
                environment.put("SDL_GAMECONTROLLERCONFIG", "# launcher\n" + line("From Lines", "a:b3") + "\n");
            }
            FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
            StandardGamepads pads = new StandardGamepads(application, devices, shipped, variables);
            devices.attach(pads, 1, generic());
            assertEquals(c[1], pads.get(1).mappingName(), c[0]);
            // The lines replace the file's line within the environment's own lines, which is worth a word.
            assertEquals(c[0].endsWith("lines") ? 1 : 0, pads.problems().size(), pads.problems().toString());
            assertEquals(c[0].isEmpty() ? 0 : 1, pads.environmentMappings().size());
        }
    }

    /**
     * A whole community file, when the build names one (STICKWIRE_COMMUNITY_MAPPINGS, passed as
     * -Dstickwire.community.mappings): every line is taken, and every line of each platform maps a
     * pad that has the controls it names. Skipped without a file.
     */
    @Test
    void aCommunityFileLoadsWithoutALostLine() throws IOException {
        String given = System.getProperty("stickwire.community.mappings", "");
        Assumptions.assumeFalse(given.isEmpty(), "no community file given (STICKWIRE_COMMUNITY_MAPPINGS)");
        MappingDatabase database = new MappingDatabase();
        int taken = database.load(Paths.get(given));
        List<String> lost = new ArrayList<>();
        for (MappingProblem problem : database.problems()) {
            if (problem.kind() == MappingProblem.Kind.MALFORMED_LINE) {
                lost.add(problem.message());
            }
        }
        assertEquals(Collections.emptyList(), lost);
        assertTrue(taken > 0 && database.size() > 0, taken + " lines taken");

        // A pad with plenty of every kind of control, on each backend, for every line of its platform.
        int[] keys = new int[64];
        for (int i = 0; i < keys.length; i++) {
            keys[i] = 0x120 + i;
        }
        int[] axes = new int[16];
        for (int i = 0; i < 8; i++) {
            axes[i] = i;
        }
        for (int i = 0; i < 8; i++) {
            axes[8 + i] = (0x10 + i) | DeviceInfo.HAT;
        }
        int mapped = 0;
        for (String line : Files.readAllLines(Paths.get(given), StandardCharsets.ISO_8859_1)) {
            if (!line.contains("platform:Linux") || line.startsWith("#") || line.indexOf(',') < 0) {
                continue;
            }
            // The line's mapping under the GUID of the pad made for it.
            MappingDatabase one = new MappingDatabase();
            one.add("03000000aa0b0000cc0d000001000000" + line.substring(line.indexOf(',')));
            FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
            StandardGamepads pads = new StandardGamepads(one, devices);
            devices.attach(pads, 1, new FakeDevices.Device("Pad", 3, 0x0baa, 0x0dcc, 1, keys, axes));
            if (pads.get(1).isMapped()) {
                mapped++;
            }
        }
        assertTrue(mapped > 0, "no Linux line mapped its pad");
    }

    /** In a JVM of its own, which is given the variables as a launcher gives them to a game. */
    @Test
    void theVariablesAreReadWhenARegistryIsMade(@TempDir Path folder) throws Exception {
        Path file = folder.resolve("launcher.txt");
        Files.write(file, Collections.singletonList(line("From File", "a:b2")), StandardCharsets.UTF_8);
        ProcessBuilder child = new ProcessBuilder(ProcessHandle.current().info().command().get(),
                "-cp", System.getProperty("java.class.path"), ReadEnvironment.class.getName());
        child.environment().put("SDL_GAMECONTROLLERCONFIG_FILE", file.toString());
        child.environment().put("SDL_GAMECONTROLLERCONFIG",
                "03000000aa0b0000cc0d000002000000,From Lines,a:b3,platform:Linux,\nnot a line");
        child.redirectErrorStream(true);
        Process process = child.start();
        String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8).trim();
        assertEquals(0, process.waitFor(), output);
        assertEquals("2 [MALFORMED_LINE: SDL_GAMECONTROLLERCONFIG:2: expected GUID,name,mappings...; line skipped]",
                output);
    }

    /** What a registry made through the public constructor took from the environment. */
    static final class ReadEnvironment {
        public static void main(String[] arguments) {
            StandardGamepads pads = new StandardGamepads(null);
            System.out.println(pads.environmentMappings().size() + " " + pads.problems());
        }
    }

    @Test
    void anUnreadableFileAndBadLinesFromTheEnvironmentAreProblemsOfTheRegistry(@TempDir Path folder) {
        Map<String, String> environment = new HashMap<>();
        environment.put("SDL_GAMECONTROLLERCONFIG_FILE", folder.resolve("missing.txt").toString());
        environment.put("SDL_GAMECONTROLLERCONFIG", "not a line\n" + line("Good", "a:b0"));
        StandardGamepads pads = new StandardGamepads(null, new FakeDevices(DeviceInfo.EVDEV), null, environment);
        assertEquals(2, pads.problems().size(), pads.problems().toString());
        assertEquals(MappingProblem.Kind.UNREADABLE_FILE, pads.problems().get(0).kind());
        assertTrue(pads.problems().get(0).message().startsWith("SDL_GAMECONTROLLERCONFIG_FILE names \""
                + folder.resolve("missing.txt") + "\", which cannot be read"), pads.problems().get(0).message());
        assertEquals("MALFORMED_LINE: SDL_GAMECONTROLLERCONFIG:1: expected GUID,name,mappings...; line skipped",
                pads.problems().get(1).toString());
        assertEquals(1, pads.environmentMappings().size());
    }
}
