package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Collections;
import java.util.HashMap;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The lines underneath the application's (the shipped table) and on top of them (the environment's). */
class MappingTablesTest {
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
