package com.corvanite.input.gamepad;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.ScriptedPads.Control;
import com.corvanite.input.gamepad.ScriptedPads.Pad;
import java.io.BufferedReader;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.Reader;
import java.io.StringReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Reading mapping lines, and applying them to devices through the other library's numbering. */
class MappingDatabaseTest {
    private static final String GUID = "03000000aa0b0000cc0d000001000000";
    private static final int HAT = DeviceInfo.HAT;

    /**
     * A Linux pad whose driver does not follow the kernel's gamepad layout. Our
     * numbering starts with a key code below BTN_JOYSTICK, which the lines'
     * numbering puts last, and its axes are not in code order.
     */
    private static FakeDevices.Device generic() {
        int[] buttons = {0x9e, 0x120, 0x121, 0x122, 0x123, 0x124, 0x125};
        int[] axes = {0x05, 0x00, 0x10 | HAT, 0x11 | HAT, 0x01, 0x02};
        return new FakeDevices.Device("Generic Pad", 3, 0x0baa, 0x0dcc, 1, buttons, axes);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        // elements of the line | raw actions (k: key code, a: ABS code) | standard reading after them
        "a:b6                  | k9e+                 | SOUTH",
        "a:b0                  | k120+                | SOUTH",
        "leftx:a3              | a05=0.5              | LEFT_X=0.5",
        "leftx:a0              | a00=-0.5             | LEFT_X=-0.5",
        "lefty:a1~             | a01=0.5              | LEFT_Y=-0.5",
        "lefttrigger:a2        | a02=0                | LEFT_TRIGGER=0.5",
        "righttrigger:+a2      | a02=0.5              | RIGHT_TRIGGER=0.5",
        "righttrigger:+a2      | a02=0.5 a02=-1       | ''",
        "righttrigger:-a2~     | a02=-0.25            | RIGHT_TRIGGER=0.75",
        "dpup:-a1              | a01=-1               | DPAD_UP",
        "dpup:-a1              | a01=-0.25            | ''",
        "dpdown:+a1            | a01=0.75             | DPAD_DOWN",
        "b:a2                  | a02=0.25             | EAST",
        "b:a2                  | a02=-0.25            | ''",
        "righttrigger:b2       | k122+                | RIGHT_TRIGGER=1.0",
        "+rightx:b3,-rightx:b4 | k123+                | RIGHT_X=1.0",
        "+rightx:b3,-rightx:b4 | k124+                | RIGHT_X=-1.0",
        "+rightx:b3,-rightx:b4 | k123+ k124+ k123-    | RIGHT_X=-1.0",
        "-leftx:h0.8,+leftx:h0.2 | a10=-1             | LEFT_X=-1.0",
        "-leftx:h0.8,+leftx:h0.2 | a10=1 a10=0        | ''",
        "dpleft:h0.8,dpup:h0.1 | a10=-1 a11=-1        | DPAD_UP DPAD_LEFT",
        "dpdown:h0.4,a:b0,x:b0 | a11=1 k120+          | SOUTH WEST DPAD_DOWN",
        // A half-axis source gives nothing while its axis is in the other half.
        "leftx:+a0             | a00=0.75             | LEFT_X=0.5",
        "leftx:+a0             | a00=-0.5             | ''",
        "righttrigger:-a2~     | a02=0.5              | ''",
        "b:+a2                 | a02=-1               | ''",
        // The middle belongs to both halves, even where a range's middle lies a hair off 0.
        "righty:-a3~           | a05=0.00001          | RIGHT_Y=1.0",
        "lefty:+a3             | a05=-0.00001         | LEFT_Y=-1.0",
        // A hat direction used as an axis gives its full value while pressed, 0 otherwise.
        "leftx:h0.2            | a10=1                | LEFT_X=1.0",
        "leftx:h0.2            | a10=1 a10=0          | ''",
        "leftx:h0.2            | a10=-1               | ''",
        "-lefty:h0.1           | a11=-1               | LEFT_Y=-1.0",
        "lefttrigger:h0.4      | a11=1                | LEFT_TRIGGER=1.0",
        // Of two bindings of one axis, the first that gives something counts.
        "+rightx:b3,-rightx:b4 | k123+ k124+          | RIGHT_X=1.0",
    })
    void sourcesFollowTheLinesNumberingAndForms(String elements, String actions, String expected) {
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        MappingDatabase database = new MappingDatabase();
        assertEquals(1, database.add(GUID + ",Generic Pad," + elements + ",platform:Linux,"));
        StandardGamepads pads = new StandardGamepads(database, devices);
        devices.attach(pads, 1, generic());
        assertEquals("[] []", database.problems() + " " + pads.problems());

        for (String action : actions.split(" ")) {
            act(devices, pads, action);
        }
        assertEquals(expected, reading(pads.get(1)));
    }

    @Test
    void malformedLinesAreReportedAndSkippedWhileTheOthersAreRead() throws IOException {
        String[][] cases = {
            {"0300000,Short GUID,a:b0,platform:Linux,", "the GUID \"0300000\" is not 32 hex digits"},
            {"0300000000000000000000000000000g,Bad Digit,a:b0,platform:Linux,", "is not 32 hex digits"},
            {GUID + ",,a:b0,platform:Linux,", "the name is empty"},
            {GUID, "expected GUID,name,mappings"},
            {GUID + ",No Platform,a:b0,", "no platform: element"},
            {GUID + ",Bare Key,a,platform:Linux,", "\"a\" is not key:value"},
            {GUID + ",Bad Source,a:q0,platform:Linux,", "\"a:q0\": expected bN"},
            {GUID + ",Inverted Button,a:b0~,platform:Linux,", "\"a:b0~\": expected bN"},
            {GUID + ",Half Button,a:+b0,platform:Linux,", "\"a:+b0\": expected bN"},
            {GUID + ",No Index,a:b,platform:Linux,", "\"a:b\": expected bN"},
            {GUID + ",Hat Mask,dpup:h0.16,platform:Linux,", "a hat mask is 1 to 15"},
            {GUID + ",Half Trigger,+lefttrigger:a2,platform:Linux,", "only a stick axis has halves"},
        };
        StringBuilder text = new StringBuilder();
        for (String[] c : cases) {
            text.append(c[0]).append('\n').append("03000000aa0b0000cc0d000002000000,Good,a:b0,platform:Linux,\n");
        }
        MappingDatabase database = new MappingDatabase();
        assertEquals(cases.length, database.load(new StringReader(text.toString()), "pads.txt"));

        assertEquals(cases.length, database.problems().size());
        for (int i = 0; i < cases.length; i++) {
            MappingProblem problem = database.problems().get(i);
            assertEquals(MappingProblem.Kind.MALFORMED_LINE, problem.kind(), cases[i][0]);
            String message = problem.message();
            assertTrue(message.startsWith("pads.txt:" + (2 * i + 1) + ": "), message);
            assertTrue(message.contains(cases[i][1]) && message.endsWith("; line skipped"), message);
        }
        assertEquals(1, database.size()); // the good lines are all one
        database.clearProblems();
        assertTrue(database.problems().isEmpty());
    }

    /** Oddities of lines from the community's files (its readers accept them): used, and reported. */
    @Test
    void aKeyGivenTwiceAnEmptySourceAndSeveralHatDirectionsAreUsedAndReported() {
        MappingDatabase database = new MappingDatabase();
        assertEquals(1, database.add(GUID + ",Odd,a:b0,b:b2,a:b1,leftx:,dpdown:h0.6,platform:Mac OS X,platform:Linux,"));
        assertEquals(Arrays.asList(
                "QUIRK: added line 1: \"a\" appears twice; \"a:b1\" is used as well as the earlier one; the line is used",
                "QUIRK: added line 1: \"leftx:\" has no source; it binds nothing; the line is used",
                "QUIRK: added line 1: \"dpdown:h0.6\" names several hat directions; any of them counts; the line is used",
                "QUIRK: added line 1: \"platform\" appears twice; the later \"platform:Linux\" counts; the line is used"),
                problemTexts(database.problems()));

        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(database, devices);
        devices.attach(pads, 1, generic());
        String[] steps = {
            // raw action (key code or hat axis) | reading after it
            "k120+ | SOUTH", "k120- | ''", "k121+ | SOUTH", "k122+ | SOUTH EAST", "k121- | EAST", "k122- | ''",
            "a10=1 | DPAD_DOWN", "a10=0 | ''", "a11=1 | DPAD_DOWN", "a11=-1 | ''",
        };
        for (String step : steps) {
            act(devices, pads, step.split("\\|")[0].trim());
            assertEquals(step.split("\\|")[1].trim().replace("''", ""), reading(pads.get(1)), step);
        }
    }

    /**
     * Does a raw action on device 1: "k120+" presses key 0x120, "k120-"
     * releases it, "a10=-1" moves the axis of code 0x10 to -1.
     */
    private static void act(FakeDevices devices, StandardGamepads pads, String action) {
        FakeDevices.Device device = devices.device(1);
        int code = Integer.parseInt(action.substring(1).split("[+=-]", 2)[0], 16);
        if (action.charAt(0) == 'k') {
            FakeDevices.press(pads, 1, device.button(code), action.endsWith("+"));
        } else {
            int axis = 0;
            while ((device.axes[axis] & 0xFFFF) != code) {
                axis++;
            }
            devices.move(pads, 1, axis, Float.parseFloat(action.substring(action.indexOf('=') + 1)));
        }
    }

    private static List<String> problemTexts(List<MappingProblem> problems) {
        List<String> texts = new ArrayList<>();
        for (MappingProblem problem : problems) {
            texts.add(problem.toString());
        }
        return texts;
    }

    @Test
    void aFileWithBytesThatAreNotUtf8LosesNoLine(@TempDir Path folder) throws IOException {
        Path file = folder.resolve("community.txt");
        ByteArrayOutputStream text = new ByteArrayOutputStream();
        text.write((GUID + ",Pad \u00e9 ").getBytes(StandardCharsets.UTF_8));
        text.write(0xff); // no UTF-8 text has this byte
        text.write(",a:b0,platform:Linux,\n03000000aa0b0000cc0d000002000000,After,a:b1,platform:Linux,\n"
                .getBytes(StandardCharsets.UTF_8));
        Files.write(file, text.toByteArray());

        MappingDatabase database = new MappingDatabase();
        assertEquals(2, database.load(file));
        assertEquals("[]", database.problems().toString());
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(database, devices);
        devices.attach(pads, 1, generic());
        assertEquals("Pad \u00e9 \ufffd", pads.get(1).mappingName());
    }

    /**
     * Lines end where a line reader ends them (\n, \r, \r\n, or the end of
     * the text), by every way in: a reader that gives one character at a
     * time (so a \r\n can come in two reads), a file (read in pieces, the
     * last line longer than a piece), and added lines. A bad line's number in
     * its message tells where the breaks fell.
     */
    @Test
    void linesEndWhereALineReaderEndsThem(@TempDir Path folder) throws IOException {
        String good = GUID + ",Good,a:b0,platform:Linux,";
        String longLine = GUID.replace('1', '2') + "," + new String(new char[70000]).replace('\0', 'n')
                + ",a:b0,platform:Linux,";
        String[] texts = {
            good + "\nbad\n" + good,
            good + "\r\nbad\r\n",
            good + "\rbad\r\r\nbad",
            "\n\r\n\rbad\n\n",
            "bad",
            good + "\r\n" + longLine + "\r\nbad",
        };
        for (String text : texts) {
            List<Integer> expected = new ArrayList<>();
            int number = 0;
            try (BufferedReader lines = new BufferedReader(new StringReader(text))) {
                for (String line; (line = lines.readLine()) != null; ) {
                    number++;
                    if (line.equals("bad")) {
                        expected.add(number);
                    }
                }
            }
            Path file = folder.resolve("lines.txt");
            Files.write(file, text.getBytes(StandardCharsets.UTF_8));
            MappingDatabase fromReader = new MappingDatabase();
            MappingDatabase fromFile = new MappingDatabase();
            MappingDatabase added = new MappingDatabase();
            int taken = fromReader.load(new OneCharAtATime(text), "r");
            assertEquals(taken, fromFile.load(file));
            assertEquals(taken, added.add(text));
            for (MappingDatabase database : Arrays.asList(fromReader, fromFile, added)) {
                List<Integer> found = new ArrayList<>();
                for (MappingProblem problem : database.problems()) {
                    // "r:2: ...", "lines.txt:2: ...", "added line 2: ..."
                    String where = problem.message().substring(0, problem.message().indexOf(": "));
                    found.add(Integer.parseInt(where.substring(Math.max(where.lastIndexOf(':'), where.lastIndexOf(' ')) + 1)));
                }
                assertEquals(expected, found, text.length() < 200 ? text : "the long line");
            }
        }
    }

    /** A reader as slow as a reader may be: one character per read. */
    private static final class OneCharAtATime extends Reader {
        private final String text;
        private int at;

        OneCharAtATime(String text) {
            this.text = text;
        }

        @Override
        public int read(char[] buffer, int offset, int length) {
            if (at == text.length()) {
                return -1;
            }
            buffer[offset] = text.charAt(at++);
            return 1;
        }

        @Override
        public void close() {}
    }

    @Test
    void linesWithNothingForUsAreSkippedSilently() {
        MappingDatabase database = new MappingDatabase();
        int taken = database.add(String.join("\n",
                "",
                "   ",
                "# a comment, with commas, platform:Linux",
                GUID + ",Phone Pad,a:b0,platform:Android,",
                GUID + ",Extras,a:b0,misc1:b1,paddle1:b2,touchpad:b3,hint:!SOME_HINT:=1,crc:1234,sdk>=:1,newkey:b4,"
                        + "platform:Linux,"));
        assertEquals(1, taken);
        assertEquals("[]", database.problems().toString());
    }

    @Test
    void laterLinesWinAndADifferentReplacementIsReportedAsAConflict() throws IOException {
        MappingDatabase database = new MappingDatabase();
        database.load(new StringReader("# community file\n" + GUID + ",Generic Pad,a:b0,b:b1,platform:Linux,\n"),
                "community.txt");
        database.add(GUID + ",Generic Pad,a:b0,b:b1,platform:Linux,"); // the same again: nothing to say
        database.add(GUID.toUpperCase() + ",My Pad,a:b1,b:b0,platform:Linux,"); // the user's correction
        database.add(GUID + ",Generic Pad,a:b5,platform:Mac OS X,"); // another platform: no conflict

        assertEquals(1, database.problems().size(), database.problems().toString());
        MappingProblem conflict = database.problems().get(0);
        assertEquals(MappingProblem.Kind.CONFLICT, conflict.kind());
        assertEquals("added line 2: \"My Pad\" (" + GUID + ", Linux) maps differently from community.txt:2"
                + " (\"Generic Pad\"); the later line is used", conflict.message());

        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(database, devices);
        devices.attach(pads, 1, generic());
        FakeDevices.press(pads, 1, 2, true); // 0x121, the lines' b1
        assertEquals("SOUTH", reading(pads.get(1)));
        assertEquals("mapping line added line 2 (\"My Pad\")", pads.get(1).mappingSource());
    }

    /**
     * The shipped table is read when a device is first looked up, on that
     * thread: each of several threads that look up at once finds its lines,
     * they are read once, and a line added afterwards still wins over them.
     */
    @Test
    void aDatabaseReadWhenNeededIsReadOnceAndBeforeAnythingElse() throws Exception {
        MappingDatabase table = new MappingDatabase();
        AtomicInteger reads = new AtomicInteger();
        table.readWhenNeeded(new Runnable() {
            @Override
            public void run() {
                reads.incrementAndGet();
                try {
                    Thread.sleep(50); // long enough for the other threads to ask meanwhile
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
                table.add(GUID + ",Shipped Pad,a:b0,platform:Linux,");
            }
        });
        int threads = 8;
        CountDownLatch start = new CountDownLatch(1);
        List<Future<String>> names = new ArrayList<>();
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            for (int i = 0; i < threads; i++) {
                names.add(pool.submit(() -> {
                    start.await();
                    MappingLine line = table.find("Linux", GUID);
                    return line == null ? "nothing" : line.name();
                }));
            }
            start.countDown();
            for (Future<String> name : names) {
                assertEquals("Shipped Pad", name.get());
            }
        } finally {
            pool.shutdown();
        }
        assertEquals(1, reads.get());

        table.add(GUID + ",Added Pad,a:b1,platform:Linux,");
        assertEquals("Added Pad", table.find("Linux", GUID).name());
        assertEquals(1, table.problems().size(), table.problems().toString());
        assertEquals(MappingProblem.Kind.CONFLICT, table.problems().get(0).kind());
    }

    @Test
    void anExactGuidWinsOverTheVersionZeroedFallbackAndTheChecksumIsIgnored() {
        MappingDatabase database = new MappingDatabase();
        // A checksum in bytes 2-3 and version 0: matches every version of vendor 0baa product 0dcc.
        database.add("03001a2baa0b0000cc0d000000000000,Any Version,a:b0,platform:Linux,");
        database.add("03000000aa0b0000cc0d000007000000,Version 7,a:b1,platform:Linux,");
        // Made from a name: bytes 12-13 are not a version, so no fallback.
        database.add("03000000506164000000000000000000,Pad,a:b0,platform:Linux,");
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(database, devices);
        FakeDevices.Device any = generic();
        devices.attach(pads, 1, any);
        devices.attach(pads, 2, new FakeDevices.Device("Generic Pad", 3, 0x0baa, 0x0dcc, 7, any.buttons, any.axes));
        devices.attach(pads, 3, new FakeDevices.Device("Pad", 3, 0, 0, 0, any.buttons, any.axes));
        devices.attach(pads, 4, new FakeDevices.Device("Pad", 3, 0, 0, 5, any.buttons, any.axes));

        assertEquals("mapping line added line 1 (\"Any Version\")", pads.get(1).mappingSource());
        assertEquals("mapping line added line 2 (\"Version 7\")", pads.get(2).mappingSource());
        assertEquals("mapping line added line 3 (\"Pad\")", pads.get(3).mappingSource());
        // Without a vendor the version is not in the GUID at all, so it matches too.
        assertEquals("mapping line added line 3 (\"Pad\")", pads.get(4).mappingSource());
        assertEquals("[]", database.problems().toString());
        // Version 1 has no line of its own, and the two candidates map differently: worth a word.
        assertEquals("[QUIRK: device 1 \"Generic Pad\" (03000000aa0b0000cc0d000001000000): no line for its version;"
                + " of the lines for other versions (added line 1, added line 2) the one added first, added line 1,"
                + " is used]", pads.problems().toString());
    }

    @Test
    void aLineWithTheNameChecksumFindsAPadWithoutVendorByItsName() {
        // As the community's reader prints the GUID of such a pad: bus 6, its name checksum, 11 bytes of the name.
        MappingDatabase database = new MappingDatabase();
        database.add("0600075d5669727475616c204a6f7900,*,a:b0,platform:Linux,");
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(database, devices);
        FakeDevices.Device any = generic();
        devices.attach(pads, 1, new FakeDevices.Device("Virtual Joystick With A Long Name", 6, 0, 0, 0,
                any.buttons, any.axes));
        assertEquals("060000005669727475616c204a6f7900", pads.get(1).identity().guid());
        assertEquals("mapping line added line 1 (\"*\")", pads.get(1).mappingSource());
        // A line named "*" shows the device's own name.
        assertEquals("Virtual Joystick With A Long Name", pads.get(1).mappingName());
    }

    /** Among lines for other versions, the fallback is the line added first, whatever its version. */
    @ParameterizedTest(name = "version {0}, then {1}: {2} for version 1")
    @CsvSource({
        "2, 3, Version 2",
        "3, 2, Version 3",
        "0, 2, Version 0",
        "2, 0, Version 2",
    })
    void amongLinesForOtherVersionsTheFirstAddedIsTheFallback(int first, int second, String used) {
        MappingDatabase database = new MappingDatabase();
        for (int version : new int[] {first, second}) {
            database.add(String.format("03000000aa0b0000cc0d0000%02x000000,Version %d,a:b0,platform:Linux,",
                    version, version));
        }
        FakeDevices devices = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads pads = new StandardGamepads(database, devices);
        FakeDevices.Device any = generic();
        devices.attach(pads, 1, new FakeDevices.Device("Generic Pad", 3, 0x0baa, 0x0dcc, 1, any.buttons, any.axes));

        assertEquals("mapping line added line 1 (\"" + used + "\")", pads.get(1).mappingSource());
        assertEquals("[] []", database.problems() + " " + pads.problems());
    }

    @Test
    void aFileOfLinesMapsAHidPad(@TempDir Path folder) throws IOException {
        Pad pad = ScriptedPads.hid();
        Path file = folder.resolve("mappings.txt");
        Files.write(file, Arrays.asList("# my pads", pad.lines, "not a line"), StandardCharsets.UTF_8);
        MappingDatabase database = new MappingDatabase();
        assertEquals(1, database.load(file));
        assertEquals("[MALFORMED_LINE: mappings.txt:3: expected GUID,name,mappings...; line skipped]",
                database.problems().toString());

        StandardGamepads pads = new StandardGamepads(database, pad.devices);
        pad.attach(pads, 1);
        pad.press(pads, 1, Control.START, true);
        pad.press(pads, 1, Control.DOWN, true);
        pad.move(pads, 1, Control.RY, -0.5f);
        pad.move(pads, 1, Control.RT, 1f);
        assertEquals("START DPAD_DOWN RIGHT_Y=-0.5 RIGHT_TRIGGER=1.0", reading(pads.get(1)));
        assertEquals("mapping line mappings.txt:2 (\"Scripted HID Pad\")", pads.get(1).mappingSource());
    }

    @Test
    void anXinputLineReplacesTheFixedLayoutInTheLinesXinputNumbering() {
        Pad pad = ScriptedPads.xinput();
        MappingDatabase database = new MappingDatabase();
        database.add("xinput,Swapped Pad,a:b1,b:b0,guide:b10,lefty:a1,lefttrigger:a2,righty:a4,dpup:h0.1,"
                + "dpright:h0.2,platform:Windows,");
        StandardGamepads pads = new StandardGamepads(database, pad.devices);
        pad.attach(pads, 1);
        pad.press(pads, 1, Control.A, true);
        pad.press(pads, 1, Control.RIGHT, true);
        pad.move(pads, 1, Control.LY, 0.5f);
        pad.move(pads, 1, Control.RY, -0.25f);
        pad.move(pads, 1, Control.LT, 0.75f);
        assertEquals("EAST DPAD_RIGHT LEFT_Y=0.5 RIGHT_Y=-0.25 LEFT_TRIGGER=0.75", reading(pads.get(1)));
        // XInput has no guide button: the element that asks for one is reported and skipped.
        assertEquals(1, pads.problems().size(), pads.problems().toString());
        MappingProblem missing = pads.problems().get(0);
        assertEquals(MappingProblem.Kind.MISSING_CONTROL, missing.kind());
        assertEquals("device 1 \"XInput Pad\" (0000000058496e707574205061640000): guide:b10 of added line 1"
                + " names a control the device does not have; skipped", missing.message());
    }

    @Test
    void devicesNothingCoversAreReportedAndStayRaw() {
        List<String> messages = new ArrayList<>();
        FakeDevices evdev = new FakeDevices(DeviceInfo.EVDEV);
        StandardGamepads linux = new StandardGamepads(new MappingDatabase(), evdev);
        evdev.attach(linux, 1, generic());
        FakeDevices hid = new FakeDevices(DeviceInfo.IOKIT_HID);
        StandardGamepads mac = new StandardGamepads(null, hid);
        hid.attach(mac, 2, ScriptedPads.hid().device);
        StandardGamepads none = new StandardGamepads(null, DeviceInfo.NONE);
        none.deviceAttached(3, 4, 2);
        none.buttonDown(3, 0);
        none.axisMoved(3, 1, 1f, 0f);
        FakeDevices failing = new FakeDevices(DeviceInfo.EVDEV) {
            @Override
            public int axisCode(int deviceID, int axisID) {
                throw new IllegalStateException("no codes today");
            }
        };
        StandardGamepads broken = new StandardGamepads(null, failing);
        failing.attach(broken, 4, generic());
        for (StandardGamepads pads : new StandardGamepads[] {linux, mac, none, broken}) {
            assertFalse(pads.devices().get(0).isMapped());
            assertEquals("", reading(pads.devices().get(0)));
            for (MappingProblem problem : pads.problems()) {
                assertEquals(MappingProblem.Kind.UNKNOWN_DEVICE, problem.kind());
                messages.add(problem.message());
            }
        }
        assertEquals(Arrays.asList(
                "device 1 \"Generic Pad\" (03000000aa0b0000cc0d000001000000) on Linux:"
                        + " no mapping line for its GUID and no built-in layout fits; it stays raw",
                "device 2 \"Scripted HID Pad\" (03000000341200007856000000000000) on Mac OS X:"
                        + " no mapping line for its GUID and no built-in layout fits; it stays raw",
                "device 3 \"\" (00000000000000000000000000000000):"
                        + " the native library does not describe its controls; it stays raw",
                "device 4 \"Generic Pad\" (03000000aa0b0000cc0d000001000000): mapping it failed"
                        + " (java.lang.IllegalStateException: no codes today); it stays raw"), messages);
    }

    /** Pressed buttons, then the axes away from rest, in layout order. */
    static String reading(StandardGamepad pad) {
        List<String> parts = new ArrayList<>();
        for (StandardButton button : StandardButton.values()) {
            if (pad.isPressed(button)) {
                parts.add(button.toString());
            }
        }
        for (StandardAxis axis : StandardAxis.values()) {
            float value = pad.axisWithoutDeadZone(axis);
            if (value != 0f) {
                parts.add(axis + "=" + value);
            }
        }
        return String.join(" ", parts);
    }
}
