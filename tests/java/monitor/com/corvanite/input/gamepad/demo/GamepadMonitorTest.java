package com.corvanite.input.gamepad.demo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.awt.Color;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * GamepadMonitor as a person sees it: its launcher runs the scripted session in
 * text mode without a display, and as a window under Xvfb, where a screenshot
 * at a known frame must show the expected panels, lights, stick and hat: the
 * XInput pads in the standard layout, the HID pad (no mapping line) raw.
 */
class GamepadMonitorTest {
    private static final Path LAUNCHER = Paths.get(System.getProperty("stickwire.monitor.launcher"));
    private static final int SCREENSHOT_FRAME = 160;

    private static final class Run {
        final int status;
        final List<String> out;
        final String err;

        Run(int status, List<String> out, String err) {
            this.status = status;
            this.out = out;
            this.err = err;
        }

        /** Everything printed, for failure messages. */
        String transcript() {
            return "exit " + status + "\n" + String.join("\n", out) + "\n" + err;
        }
    }

    /** Runs the command with the JVM's JNI checks on and without a display, unless one is given. */
    private static Run run(Path folder, String display, String... command) throws IOException, InterruptedException {
        Path out = folder.resolve("out.txt");
        Path err = folder.resolve("err.txt");
        ProcessBuilder builder = new ProcessBuilder(command).redirectOutput(out.toFile()).redirectError(err.toFile());
        // The live attempt copies the jar's native: into this run's folder, not the user's cache.
        builder.environment().put("STICKWIRE_MONITOR_JAVA_OPTIONS",
                "-Xcheck:jni -Dstickwire.cache=" + folder.resolve("native-cache"));
        builder.environment().remove("DISPLAY");
        if (display != null) {
            builder.environment().put("DISPLAY", display);
        }
        Process process = builder.start();
        if (!process.waitFor(120, TimeUnit.SECONDS)) {
            process.descendants().forEach(ProcessHandle::destroyForcibly);
            process.destroyForcibly();
            fail("the monitor did not finish by itself: " + String.join("\n", Files.readAllLines(out)));
        }
        Run run = new Run(process.exitValue(), Files.readAllLines(out), new String(Files.readAllBytes(err), StandardCharsets.UTF_8));
        assertEquals(0, run.status, run.transcript());
        List<String> printed = new ArrayList<>(run.out);
        printed.addAll(Arrays.asList(run.err.split("\n")));
        for (int i = 0; i < printed.size(); i++) {
            // The JDK's own font code draws warnings from -Xcheck:jni; only the rest counts.
            String where = i + 1 < printed.size() ? printed.get(i + 1) : "";
            assertFalse(printed.get(i).contains("WARNING") && !where.contains("(java.desktop@"),
                    "JNI checking: " + printed.get(i) + " " + where);
        }
        assertFalse(run.err.contains("HID stand-in:"), "CF objects mishandled: " + run.err);
        return run;
    }

    /** The lines of {@code actual} that are in {@code wanted}, in the order they came. */
    private static List<String> only(List<String> actual, List<String> wanted) {
        return actual.stream().filter(wanted::contains).collect(Collectors.toList());
    }

    @Test
    void textModePrintsTheScriptedSessionReplaysItWhenAskedAndEndsByItself(@TempDir Path folder) throws Exception {
        Run run = run(folder, null, LAUNCHER.toString(), "--scripted", "--text", "--replays", "1");

        List<String> milestones = Arrays.asList(
                "Showing scripted session: two XInput pads and one HID pad on the stand-ins",
                "XInput 0 attached: 14 buttons, 6 axes",
                "XInput 0: standard layout from XInput layout",
                "XInput 1 attached: 14 buttons, 6 axes",
                "HID 0 attached: 12 buttons, 6 axes",
                "XInput 1: standard layout from XInput layout",
                "XInput 0 button 10 down",
                "XInput 0 button 11 down",
                "XInput 0 button 11 up",
                "XInput 1 button 12 down",
                "HID 0 button 11 up",
                // The d-pad of XInput 0 (buttons 0 to 3: up, down, left, right), clockwise.
                "XInput 0 button 0 down",
                "XInput 0 button 0 up",
                "XInput 0 button 3 down",
                "XInput 0 button 1 down",
                "XInput 0 button 3 up",
                "XInput 1 removed",
                "XInput 0 button 1 up",
                "XInput 0 button 2 down",
                "XInput 0 button 2 up",
                "HID 0 removed",
                "XInput 0 removed",
                "Scripted session finished.",
                // Once more, with new identifiers, as for pads plugged in anew.
                "Replaying the scripted session.",
                "XInput 2 attached: 14 buttons, 6 axes",
                "XInput 3 attached: 14 buttons, 6 axes",
                "HID 1 attached: 12 buttons, 6 axes",
                "XInput 3 removed",
                "HID 1 removed",
                "XInput 2 removed",
                "Scripted session finished.");
        assertEquals(milestones, only(run.out, milestones), run.transcript());

        // The hat goes round from up, clockwise, and back to the centre; a
        // direction change reports only the halves that changed.
        List<String> hat = run.out.stream()
                .filter(line -> line.startsWith("HID 0 axis 0 ") || line.startsWith("HID 0 axis 1 "))
                .collect(Collectors.toList());
        assertEquals(Arrays.asList(
                "HID 0 axis 1 -1.000 (was 0.000)",  // up
                "HID 0 axis 0 1.000 (was 0.000)",   // up-right
                "HID 0 axis 1 0.000 (was -1.000)",  // right
                "HID 0 axis 1 1.000 (was 0.000)",   // down-right
                "HID 0 axis 0 0.000 (was 1.000)",   // down
                "HID 0 axis 0 -1.000 (was 0.000)",  // down-left
                "HID 0 axis 1 0.000 (was 1.000)",   // left
                "HID 0 axis 1 -1.000 (was 0.000)",  // up-left
                "HID 0 axis 0 0.000 (was -1.000)",  // centre
                "HID 0 axis 1 0.000 (was -1.000)"), hat);

        // Both triggers of XInput 1 are pulled fully and let go again.
        for (String trigger : Arrays.asList("XInput 1 axis 4 ", "XInput 1 axis 5 ")) {
            List<String> pull = run.out.stream().filter(line -> line.startsWith(trigger)).collect(Collectors.toList());
            assertTrue(pull.stream().anyMatch(line -> line.startsWith(trigger + "1.000 ")), trigger + pull);
            assertTrue(pull.get(pull.size() - 1).startsWith(trigger + "0.000 "), trigger + pull);
        }
        assertEquals("Scripted session finished.", run.out.get(run.out.size() - 1));
        assertTrue(run.out.stream().anyMatch(line -> line.startsWith("HID: device ")
                && line.contains("\"Scripted HID pad\"") && line.endsWith("it stays raw")), run.transcript());
    }

    /** A line for the HID pad's GUID, in the format users keep, gives it the standard layout too. */
    @Test
    void aMappingFileGivesTheHidPadTheStandardLayout(@TempDir Path folder) throws Exception {
        Path mappings = folder.resolve("mappings.txt");
        Files.write(mappings, Arrays.asList("03000000341200007856000000000000,Scripted HID pad,a:b0,b:b1,x:b2,y:b3,"
                + "leftx:a0,lefty:a1,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,platform:Mac OS X,"));
        Run run = run(folder, null, LAUNCHER.toString(), "--scripted", "--text", "--mappings", mappings.toString());

        assertTrue(run.out.contains("HID 0: standard layout from mapping line mappings.txt:1 (\"Scripted HID pad\")"),
                run.transcript());
        assertFalse(run.out.stream().anyMatch(line -> line.startsWith("HID: ")), run.transcript());
    }

    @Test
    void withoutADisplayOrASourceItPlaysTheScriptedSessionAsText(@TempDir Path folder) throws Exception {
        Run run = run(folder, null, LAUNCHER.toString());

        assertEquals("No display: text mode.", run.out.get(0), run.transcript());
        assertTrue(run.out.get(1).startsWith("Live controllers: ")
                && run.out.get(1).endsWith("; playing the scripted session instead."), run.transcript());
        assertEquals("Scripted session finished.", run.out.get(run.out.size() - 1));
    }

    @Test
    void windowShowsEveryPanelWithItsLitControls(@TempDir Path folder) throws Exception {
        Path png = folder.resolve("monitor.png");
        Run run = run(folder, null, "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                LAUNCHER.toString(), "--scripted", "--screenshot", png.toString(),
                "--at-step", Integer.toString(SCREENSHOT_FRAME));
        BufferedImage image = ImageIO.read(png.toFile());
        Geometry geometry = new Geometry(run.out);

        assertEquals(Arrays.asList("XInput 0", "XInput 1", "HID 0"), new ArrayList<>(geometry.panels.keySet()),
                run.transcript());
        Map<String, String> rumble = new LinkedHashMap<>();
        rumble.put("XInput 0", "button");
        rumble.put("XInput 1", "button");
        rumble.put("HID 0", "none");
        assertEquals(rumble, geometry.rumble, "a Rumble button under each pad that can rumble");
        int previousRight = 0;
        for (int[] panel : geometry.panels.values()) {
            assertTrue(panel[0] >= previousRight && panel[0] + panel[2] <= image.getWidth()
                    && panel[1] + panel[3] <= image.getHeight(), "panels side by side inside the image");
            previousRight = panel[0] + panel[2];
            assertColour(image, DevicePanel.BACKGROUND, panel[0] + panel[2] - 8, panel[1] + panel[3] / 2, "panel");
        }

        // At this frame XInput 0 holds A (south), XInput 1 holds X (west), and HID 0 has raw button 6 lit.
        assertEquals(Arrays.asList(6), lit(image, geometry.buttons, "HID 0"));
        assertEquals(12, geometry.buttons.size(), "only the HID pad shows raw buttons");
        assertEquals(Arrays.asList("SOUTH"), litStandard(image, geometry.standardButtons, "XInput 0"));
        assertEquals(Arrays.asList("WEST"), litStandard(image, geometry.standardButtons, "XInput 1"));
        // Every standard button but the guide, which XInput pads do not have: it is not drawn.
        assertEquals(2 * 14, geometry.standardButtons.size());
        assertFalse(geometry.standardButtons.containsKey("XInput 0#GUIDE"), "no guide button on an XInput pad");

        // XInput 0's left stick is 210 degrees round its circle; XInput reports
        // y up, the standard layout (and the screen) has it down.
        double turn = 2 * Math.PI * (SCREENSHOT_FRAME - 90) / 120;
        int[] stick = geometry.standardSticks.get("XInput 0#LEFT");
        float x = (int) Math.round(Math.cos(turn) * 32767) / 32767f;
        float y = (int) Math.round(Math.sin(turn) * 32767) / 32767f;
        assertEquals(Math.round(stick[0] + x * stick[2]), stick[3], "dot x");
        assertEquals(Math.round(stick[1] - y * stick[2]), stick[4], "dot y");
        assertColour(image, DevicePanel.POINTER, stick[3], stick[4], "left stick dot");
        int[] still = geometry.standardSticks.get("XInput 1#LEFT");
        assertColour(image, DevicePanel.POINTER, still[0] + 3, still[1] - 3, "centred dot");

        // HID 0's hat points left: only that cell of the pad is lit.
        int[] hat = geometry.hat.get("HID 0");
        for (int row = -1; row <= 1; row++) {
            for (int column = -1; column <= 1; column++) {
                Color expected = row == 0 && column == -1 ? DevicePanel.POINTER : DevicePanel.UNLIT;
                if (row == 0 && column == 0) {
                    continue; // the centre cell is lit only when the hat is centred
                }
                assertColour(image, expected, hat[0] + column * hat[2], hat[1] + row * hat[2],
                        "hat cell " + column + "," + row);
            }
        }

        // XInput 1's left trigger is fully pulled, its right one a third, which
        // the standard view's threshold (30 of 255) brings down to about a quarter.
        int[] left = geometry.triggers.get("XInput 1#LEFT");
        int[] right = geometry.triggers.get("XInput 1#RIGHT");
        assertColour(image, DevicePanel.BAR, left[0] + left[2] - 3, left[1] + left[3] / 2, "left trigger");
        assertColour(image, DevicePanel.BAR, right[0] + right[2] / 5, right[1] + right[3] / 2, "right trigger");
        assertColour(image, DevicePanel.UNLIT, right[0] + right[2] / 2, right[1] + right[3] / 2, "right trigger rest");
    }

    /**
     * Later in the session: XInput 0 holds the d-pad down, and the HID pad's
     * stick is pushed into a corner, both axes at their end, where its dot
     * must stay on the circle. Each standard panel spells out its labels.
     */
    @Test
    void windowShowsTheDpadTheLegendAndADiagonalStickInsideItsCircle(@TempDir Path folder) throws Exception {
        Path png = folder.resolve("monitor.png");
        Run run = run(folder, null, "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                LAUNCHER.toString(), "--scripted", "--screenshot", png.toString(), "--at-step", "324");
        BufferedImage image = ImageIO.read(png.toFile());
        Geometry geometry = new Geometry(run.out);

        assertEquals(Arrays.asList("DPAD_DOWN"), litStandard(image, geometry.standardButtons, "XInput 0"),
                run.transcript());
        assertEquals(Arrays.asList(), litStandard(image, geometry.standardButtons, "XInput 1"));

        int[] stick = geometry.sticks.get("HID 0#2");
        int dx = stick[3] - stick[0];
        int dy = stick[4] - stick[1];
        assertTrue(dx > 0 && dy > 0 && Math.abs(dx - dy) <= 1, "towards the lower right: " + dx + ", " + dy);
        assertTrue(Math.hypot(dx, dy) <= stick[2] + 0.5, "on the circle, not beyond it: " + Math.hypot(dx, dy));
        assertColour(image, DevicePanel.POINTER, stick[3], stick[4], "raw stick dot");

        for (String pad : Arrays.asList("XInput 0", "XInput 1")) {
            int[] legend = geometry.legends.get(pad);
            int written = 0;
            for (int x = legend[0]; x < legend[0] + legend[2]; x++) {
                for (int y = legend[1]; y < legend[1] + legend[3]; y++) {
                    if (!near(new Color(image.getRGB(x, y)), DevicePanel.BACKGROUND)) {
                        written++;
                    }
                }
            }
            assertTrue(written > 200, pad + ": the legend is written (" + written + " pixels)");
        }
    }

    /** The raw buttons of a device that are lit, by number. */
    private static List<Integer> lit(BufferedImage image, Map<String, int[]> buttons, String device) {
        return litKeys(image, buttons, device).stream().map(Integer::valueOf).collect(Collectors.toList());
    }

    private static List<String> litStandard(BufferedImage image, Map<String, int[]> buttons, String device) {
        return litKeys(image, buttons, device);
    }

    // A light is lit or unlit off its centre, where its label is written; a
    // stick's press is its circle, looked at beside its cross and dot.
    private static List<String> litKeys(BufferedImage image, Map<String, int[]> buttons, String device) {
        List<String> on = new ArrayList<>();
        for (Map.Entry<String, int[]> button : buttons.entrySet()) {
            String[] keyAndName = button.getKey().split("#");
            if (!keyAndName[0].equals(device)) {
                continue;
            }
            int[] c = button.getValue();
            int offset = c[2] > 30 ? c[2] * 40 / 100 : c[2] * 55 / 100;
            Color actual = new Color(image.getRGB(c[0] - offset, c[1] + (c[2] > 30 ? offset : -offset)));
            if (near(actual, DevicePanel.LIT) || near(actual, DevicePanel.POINTER)) {
                on.add(keyAndName[1]);
            } else {
                assertColour(image, DevicePanel.UNLIT, c[0] - offset, c[1] + (c[2] > 30 ? offset : -offset),
                        "button " + button.getKey());
            }
        }
        return on;
    }

    private static boolean near(Color actual, Color expected) {
        return Math.abs(actual.getRed() - expected.getRed()) + Math.abs(actual.getGreen() - expected.getGreen())
                + Math.abs(actual.getBlue() - expected.getBlue()) <= 24;
    }

    private static void assertColour(BufferedImage image, Color expected, int x, int y, String what) {
        Color actual = new Color(image.getRGB(x, y));
        int distance = Math.abs(actual.getRed() - expected.getRed()) + Math.abs(actual.getGreen() - expected.getGreen())
                + Math.abs(actual.getBlue() - expected.getBlue());
        assertTrue(distance <= 24, what + " at (" + x + ", " + y + "): expected " + hex(expected) + ", was " + hex(actual));
    }

    private static String hex(Color colour) {
        return String.format("#%06x", colour.getRGB() & 0xffffff);
    }

    /** The monitor's "geometry" lines, by kind; controls are keyed "DEVICE#NUMBER". */
    private static final class Geometry {
        final Map<String, int[]> panels = new LinkedHashMap<>();
        final Map<String, int[]> buttons = new LinkedHashMap<>();
        final Map<String, int[]> sticks = new HashMap<>();
        final Map<String, int[]> bars = new HashMap<>();
        final Map<String, int[]> hat = new HashMap<>();
        final Map<String, int[]> standardButtons = new LinkedHashMap<>();
        final Map<String, int[]> standardSticks = new HashMap<>();
        final Map<String, int[]> triggers = new HashMap<>();
        final Map<String, String> rumble = new LinkedHashMap<>();
        final Map<String, int[]> legends = new HashMap<>();

        Geometry(List<String> lines) {
            for (String line : lines) {
                String[] fields = line.split("\t");
                if (!fields[0].equals("geometry") || fields[1].equals("image")) {
                    continue;
                }
                String key = fields[2];
                switch (fields[1]) {
                    case "panel":
                        panels.put(key, numbers(fields, 3));
                        break;
                    case "button":
                        buttons.put(key + "#" + fields[3], numbers(fields, 4));
                        break;
                    case "stick":
                        sticks.put(key + "#" + fields[3], numbers(fields, 4));
                        break;
                    case "bar":
                        bars.put(key + "#" + fields[3], numbers(fields, 4));
                        break;
                    case "hat":
                        hat.put(key, numbers(fields, 3));
                        break;
                    case "std-button":
                        standardButtons.put(key + "#" + fields[3], numbers(fields, 4));
                        break;
                    case "std-stick":
                        standardSticks.put(key + "#" + fields[3], numbers(fields, 4));
                        break;
                    case "std-legend":
                        legends.put(key, numbers(fields, 3));
                        break;
                    case "std-trigger":
                        triggers.put(key + "#" + fields[3], numbers(fields, 4));
                        break;
                    case "rumble":
                        rumble.put(key, fields[3]);
                        break;
                    default:
                        fail("unknown geometry line: " + line);
                }
            }
        }

        private static int[] numbers(String[] fields, int from) {
            return Arrays.stream(fields, from, fields.length).mapToInt(Integer::parseInt).toArray();
        }
    }
}
