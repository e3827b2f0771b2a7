package com.corvanite.input.gamepad.vm;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.GamepadState;
import com.corvanite.input.gamepad.Gamepads;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.testing.TestLibrary;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The real libstickwire.so against the real kernel: devices made through
 * /dev/uinput and /dev/uhid in the VM, read by the JVM as a user of group
 * input, as on a Debian desktop.
 */
class RealKernelTest {
    static final int BTN_0 = 0x100, BTN_1 = 0x101, BTN_LEFT = 0x110, BTN_RIGHT = 0x111, BTN_MIDDLE = 0x112;
    static final int BTN_BASE = 0x126, BTN_SOUTH = 0x130, BTN_EAST = 0x131, BTN_NORTH = 0x133, BTN_WEST = 0x134;
    static final int BTN_TL = 0x136, BTN_TR = 0x137, BTN_SELECT = 0x13a, BTN_START = 0x13b, BTN_STYLUS = 0x14b;
    static final int BTN_2 = 0x102, BTN_C = 0x132, BTN_Z = 0x135, BTN_TL2 = 0x138, BTN_TR2 = 0x139, BTN_MODE = 0x13c;
    static final int KEY_NEXT = 407, KEY_PREVIOUS = 412;
    static final int KEY_ENTER = 28, KEY_A = 30, KEY_S = 31, KEY_SPACE = 57;
    static final int KEY_UP = 103, KEY_LEFT = 105, KEY_RIGHT = 106, KEY_DOWN = 108;
    static final int ABS_X = 0x00, ABS_Y = 0x01, ABS_Z = 0x02, ABS_RX = 0x03, ABS_RY = 0x04, ABS_RZ = 0x05, ABS_WHEEL = 0x08;
    static final int ABS_HAT0X = 0x10, ABS_HAT0Y = 0x11, ABS_HAT1X = 0x12, ABS_HAT1Y = 0x13, ABS_HAT2X = 0x14, ABS_HAT2Y = 0x15;
    static final int ABS_HAT3Y = 0x17;
    static final int REL_X = 0x00, REL_Y = 0x01, REL_WHEEL = 0x08;
    static final int INPUT_PROP_POINTER = 0x00, INPUT_PROP_DIRECT = 0x01, INPUT_PROP_ACCELEROMETER = 0x06;

    /** HID pad reports (virtual_devices.c): buttons low, buttons high, hat, X, Y, Z, Rz; hat 8 is its null state. */
    static final int HAT_CENTRED = 8;

    private VirtualDevices kernel;
    private Recorder recorder;
    private static int names;

    @BeforeAll
    static void loadLibrary() {
        TestLibrary.load();
    }

    @BeforeEach
    void startClean() {
        NativeGamepad.shutdown();
        kernel = new VirtualDevices();
        recorder = new Recorder();
        NativeGamepad.addListener(recorder);
    }

    @AfterEach
    void stop() {
        NativeGamepad.shutdown();
        NativeGamepad.removeListener(recorder);
        kernel.close();
        assertEquals(0, NativeGamepad.numDevices(), "numDevices after shutdown");
        assertEquals(Collections.emptyList(), inputDescriptors(), "descriptors left open after shutdown");
        assertEquals(Collections.emptyList(), recorder.faults(), "contradicting notifications");
    }

    /** This process's descriptors on input nodes or inotify instances, by their /proc/self/fd links. */
    private static List<String> inputDescriptors() {
        List<String> found = new ArrayList<>();
        String[] entries = new File("/proc/self/fd").list();
        for (String entry : entries == null ? new String[0] : entries) {
            try {
                String target = Files.readSymbolicLink(Paths.get("/proc/self/fd", entry)).toString();
                if (target.startsWith("/dev/input/") || target.equals("anon_inode:inotify")) {
                    found.add(entry + " -> " + target);
                }
            } catch (IOException gone) {
                // The listing's own descriptor is closed by now.
            }
        }
        return found;
    }

    /** A name no device of this boot had yet: the device maker finds nodes by name. */
    private static String name(String base) {
        return base + "_" + (names++);
    }

    /** A typical pad: 8 buttons, a stick's X and Y, a d-pad as a hat. */
    private VirtualDevices.Builder pad(String base) {
        return kernel.uinput(name(base), 0x1209, 0x0001)
            .keys(BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START)
            .axis(ABS_X, -32767, 32767, 0)
            .axis(ABS_Y, -32767, 32767, 0)
            .axis(ABS_HAT0X, -1, 1, 0)
            .axis(ABS_HAT0Y, -1, 1, 0);
    }

    private static List<String> attachments(List<String> lines) {
        return lines.stream().filter(line -> line.startsWith("attach")).collect(Collectors.toList());
    }

    private static List<String> buttonLines(List<String> lines) {
        return lines.stream().filter(line -> line.startsWith("down") || line.startsWith("up")).collect(Collectors.toList());
    }

    @Test
    void padsPresentBeforeInitAttachWithTheirCounts() {
        pad("Pad").create();
        kernel.hidPad(name("HID_Pad"));
        assertEquals(0, NativeGamepad.numDevices(), "before init");

        NativeGamepad.init();

        // The uinput pad's node was made first, so it has the lower number.
        assertEquals(Arrays.asList("attach d0 b8 a4", "attach d1 b12 a6"), attachments(recorder.take()));
        assertEquals(2, NativeGamepad.numDevices());
    }

    @Test
    void pressesAndReleasesArriveInKernelOrder() {
        VirtualDevices.Device pad = pad("Pad").create();
        VirtualDevices.Device hid = kernel.hidPad(name("HID_Pad"));
        NativeGamepad.init();
        recorder.take();

        pad.key(BTN_SOUTH, true);
        pad.key(BTN_START, true);
        pad.key(BTN_SOUTH, false);
        hid.report(0x01, 0x08, HAT_CENTRED, 128, 128, 128, 128); // buttons 1 and 12
        hid.report(0x00, 0x08, HAT_CENTRED, 128, 128, 128, 128);
        NativeGamepad.processEvents();

        List<String> lines = buttonLines(recorder.take());
        assertEquals(Arrays.asList("down d0 b0", "down d0 b7", "up d0 b0", "down d1 b0", "down d1 b11", "up d1 b0"), lines);
        assertEquals(Arrays.asList(7), recorder.pressed(0));
        assertEquals(Arrays.asList(11), recorder.pressed(1));
    }

    @Test
    void axesReachMinimumCentreAndMaximum() {
        VirtualDevices.Device pad = pad("Pad").create();
        VirtualDevices.Device hid = kernel.hidPad(name("HID_Pad"));
        NativeGamepad.init();
        recorder.take();
        // Raw values in turn, each different from the one before: the uinput Y rests at 0 and
        // the HID Y at 0 (its minimum) until the first report.
        int[][] padSteps = {{-32767, -1}, {0, 0}, {32767, 1}};
        int[][] hidSteps = {{128, 0}, {0, -1}, {255, 1}};

        for (int[] step : padSteps) {
            pad.axis(ABS_Y, step[0]);
            NativeGamepad.processEvents();
            assertEquals(step[1], recorder.axis(0, 1, Float.NaN), 1.0f / 32767, "uinput Y at " + step[0]);
        }
        for (int[] step : hidSteps) {
            hid.report(0, 0, HAT_CENTRED, 128, step[0], 128, 128);
            NativeGamepad.processEvents();
            assertEquals(step[1], recorder.axis(1, 1, Float.NaN), 1.0f / 127, "HID Y at " + step[0]);
        }
    }

    @Test
    void hatsGiveMinusOneZeroOne() {
        VirtualDevices.Device pad = pad("Pad").create();
        VirtualDevices.Device hid = kernel.hidPad(name("HID_Pad"));
        NativeGamepad.init();
        recorder.take();
        // HID hat position (0 north, clockwise), then the expected x and y; y grows downwards.
        int[][] hidHat = {{2, 1, 0}, {5, -1, 1}, {0, 0, -1}, {HAT_CENTRED, 0, 0}};

        pad.send(VirtualDevices.EV_ABS, ABS_HAT0X, -1, VirtualDevices.EV_ABS, ABS_HAT0Y, 1);
        NativeGamepad.processEvents();
        assertEquals(-1.0f, recorder.axis(0, 2, Float.NaN), "uinput hat x");
        assertEquals(1.0f, recorder.axis(0, 3, Float.NaN), "uinput hat y");

        for (int[] hat : hidHat) {
            hid.report(0, 0, hat[0], 128, 128, 128, 128);
            NativeGamepad.processEvents();
            // Axes of the HID pad: X, Y, Z, Rz, then the hat's x and y.
            assertEquals(hat[1], recorder.axis(1, 4, 0.0f), "HID hat x at " + hat[0]);
            assertEquals(hat[2], recorder.axis(1, 5, 0.0f), "HID hat y at " + hat[0]);
        }
    }

    @Test
    void analogTriggersOnHatCodesAreOrdinaryAxes() {
        VirtualDevices.Device pad = kernel.uinput(name("Trigger_Pad"), 0x1209, 0x0002)
            .keys(BTN_SOUTH, BTN_EAST)
            .axis(ABS_X, -32767, 32767, 0)
            .axis(ABS_HAT2X, 0, 255, 0)
            .axis(ABS_HAT2Y, 0, 255, 0)
            .create();
        NativeGamepad.init();
        recorder.take();

        int[] raw = {26, 255, 0};
        for (int value : raw) {
            pad.axis(ABS_HAT2X, value);
            NativeGamepad.processEvents();
            assertEquals(value * 2.0f / 255.0f - 1.0f, recorder.axis(0, 1, -1.0f), 1e-6f, "ABS_HAT2X at " + value);
        }
    }

    @Test
    void keyboardsAndMiceAreNotAttached() {
        kernel.uinput(name("Keyboard"), 0x1209, 0x0003)
            .keys(KEY_ENTER, KEY_A, KEY_S, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT).create();
        kernel.uinput(name("Mouse"), 0x1209, 0x0004)
            .keys(BTN_LEFT, BTN_RIGHT, BTN_MIDDLE).relative(REL_X, REL_Y, REL_WHEEL).create();
        NativeGamepad.init();
        kernel.uinput(name("Keyboard_Later"), 0x1209, 0x0003).keys(KEY_A, KEY_SPACE).create();
        kernel.uinput(name("Mouse_Later"), 0x1209, 0x0004).keys(BTN_LEFT).relative(REL_X, REL_Y).create();
        NativeGamepad.detectDevices();

        assertEquals(Collections.emptyList(), recorder.take());
        assertEquals(0, NativeGamepad.numDevices());
    }

    @Test
    void tabletButtonPadIsNotAttached() {
        // As the tablet driver describes a tablet's button pad: BTN_A and BTN_BASE among its
        // buttons, BTN_STYLUS and a two-value X and Y kept for the desktop's sake.
        kernel.uinput(name("Tablet_Pad"), 0x1209, 0x0005)
            .keys(BTN_0, BTN_1, BTN_BASE, BTN_SOUTH, BTN_EAST, BTN_STYLUS)
            .axis(ABS_X, 0, 1, 0)
            .axis(ABS_Y, 0, 1, 0)
            .axis(ABS_WHEEL, 0, 71, 0)
            .create();
        NativeGamepad.init();

        assertEquals(Collections.emptyList(), attachments(recorder.take()));
    }

    @Test
    void axesMarkedByTheirPropertyAsNoControllerAreNotAttached() {
        // Axes alone, as pedals have, and a property. A pad's motion sensors come as a node of
        // their own; the touch screen and the pointer have no touch or tool keys here, so the
        // property is all that keeps them out.
        Map<String, VirtualDevices.Builder> nodes = new LinkedHashMap<>();
        nodes.put("motion sensors", kernel.uinput(name("Motion_Sensors"), 0x1209, 0x0009)
            .axis(ABS_X, -32768, 32767, 0).axis(ABS_Y, -32768, 32767, 0).axis(ABS_Z, -32768, 32767, 0)
            .properties(INPUT_PROP_ACCELEROMETER));
        nodes.put("touch screen", kernel.uinput(name("Touch_Screen"), 0x1209, 0x000a)
            .axis(ABS_X, 0, 4095, 0).axis(ABS_Y, 0, 4095, 0).properties(INPUT_PROP_DIRECT));
        nodes.put("absolute pointer", kernel.uinput(name("Absolute_Pointer"), 0x1209, 0x000b)
            .axis(ABS_X, 0, 1000, 0).axis(ABS_Y, 0, 1000, 0).properties(INPUT_PROP_POINTER));
        NativeGamepad.init();

        for (Map.Entry<String, VirtualDevices.Builder> node : nodes.entrySet()) {
            node.getValue().create();
            NativeGamepad.detectDevices();
            assertEquals(Collections.emptyList(), attachments(recorder.take()), node.getKey());
        }
        assertEquals(0, NativeGamepad.numDevices());
    }

    @Test
    void pedalsWithoutKeysAreAttached() {
        kernel.uinput(name("Pedals"), 0x1209, 0x0006)
            .axis(ABS_RX, 0, 1023, 0).axis(ABS_RY, 0, 1023, 0).axis(ABS_RZ, 0, 1023, 0).create();
        kernel.uinput(name("Handbrake"), 0x1209, 0x0007).axis(ABS_X, 0, 4095, 0).create();
        NativeGamepad.init();

        assertEquals(Arrays.asList("attach d0 b0 a3", "attach d1 b0 a1"), attachments(recorder.take()));
    }

    @Test
    void wiiRemoteSensorNodesAreNotAttachedItsPartsWithKeysAre() {
        // The Wii Remote's driver gives each part of the remote a node of its own, all with the
        // remote's identity over Bluetooth. The sensors have axes alone, without the
        // accelerometer property, and never rest: attached, they would flood the application.
        // Pedals on Rx, Ry, Rz have a capability set like theirs; the identity tells them apart.
        // What a player presses or stands on has keys and is attached: the remote's buttons,
        // the Nunchuk, the Classic Controller, and the Balance Board (its button and the four
        // weights it reads).
        int nintendo = 0x057e, wiiRemote = 0x0306, wiiRemotePlus = 0x0330, bluetooth = 5;
        Map<String, VirtualDevices.Builder> nodes = new LinkedHashMap<>();
        NativeGamepad.init();
        nodes.put("attach d0 b11 a0", kernel.uinput(name("Nintendo_Wii_Remote"), nintendo, wiiRemote, bluetooth)
            .keys(KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_NEXT, KEY_PREVIOUS, BTN_1, BTN_2, BTN_SOUTH, BTN_EAST,
                BTN_MODE));
        nodes.put("accelerometer", kernel.uinput(name("Nintendo_Wii_Remote_Accelerometer"), nintendo, wiiRemote, bluetooth)
            .axis(ABS_RX, -500, 500, 0).axis(ABS_RY, -500, 500, 0).axis(ABS_RZ, -500, 500, 0));
        nodes.put("accelerometer of the Wii Remote Plus",
            kernel.uinput(name("Nintendo_Wii_Remote_Accelerometer"), nintendo, wiiRemotePlus, bluetooth)
                .axis(ABS_RX, -500, 500, 0).axis(ABS_RY, -500, 500, 0).axis(ABS_RZ, -500, 500, 0));
        nodes.put("Motion Plus gyroscope", kernel.uinput(name("Nintendo_Wii_Remote_Motion_Plus"), nintendo, wiiRemote, bluetooth)
            .axis(ABS_RX, -16000, 16000, 0).axis(ABS_RY, -16000, 16000, 0).axis(ABS_RZ, -16000, 16000, 0));
        VirtualDevices.Builder camera = kernel.uinput(name("Nintendo_Wii_Remote_IR"), nintendo, wiiRemote, bluetooth);
        for (int point = 0; point < 4; point++) {
            camera.axis(ABS_HAT0X + 2 * point, 0, 1023, 1023).axis(ABS_HAT0Y + 2 * point, 0, 767, 1023);
        }
        nodes.put("IR camera", camera);
        nodes.put("attach d1 b1 a4", kernel.uinput(name("Nintendo_Wii_Remote_Balance_Board"), nintendo, wiiRemote, bluetooth)
            .keys(BTN_SOUTH)
            .axis(ABS_HAT0X, 0, 65535, 0).axis(ABS_HAT0Y, 0, 65535, 0)
            .axis(ABS_HAT1X, 0, 65535, 0).axis(ABS_HAT1Y, 0, 65535, 0));
        nodes.put("attach d2 b2 a5", kernel.uinput(name("Nintendo_Wii_Remote_Nunchuk"), nintendo, wiiRemote, bluetooth)
            .keys(BTN_C, BTN_Z)
            .axis(ABS_HAT0X, -120, 120, 0).axis(ABS_HAT0Y, -120, 120, 0)
            .axis(ABS_RX, -500, 500, 0).axis(ABS_RY, -500, 500, 0).axis(ABS_RZ, -500, 500, 0));
        VirtualDevices.Builder classic = kernel.uinput(name("Nintendo_Wii_Remote_Classic_Controller"), nintendo, wiiRemote,
                bluetooth)
            .keys(KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_NEXT, KEY_PREVIOUS, BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST,
                BTN_TL, BTN_TR, BTN_TL2, BTN_TR2, BTN_MODE);
        for (int code = ABS_HAT1X; code <= ABS_HAT3Y; code++) {
            classic.axis(code, -30, 30, 0);
        }
        nodes.put("attach d3 b15 a6", classic);
        nodes.put("attach d4 b0 a3", kernel.uinput(name("Pedals"), 0x1209, 0x0006, bluetooth)
            .axis(ABS_RX, 0, 1023, 0).axis(ABS_RY, 0, 1023, 0).axis(ABS_RZ, 0, 1023, 0));

        for (Map.Entry<String, VirtualDevices.Builder> node : nodes.entrySet()) {
            node.getValue().create();
            NativeGamepad.detectDevices();
            List<String> expected = node.getKey().startsWith("attach")
                ? Arrays.asList(node.getKey()) : Collections.emptyList();
            assertEquals(expected, attachments(recorder.take()), node.getKey());
        }
        assertEquals(5, NativeGamepad.numDevices());
    }

    @Test
    void keyboardCodesOfAPadAreButtonsAfterTheOthers() {
        VirtualDevices.Device pad = kernel.uinput(name("Classic_Pad"), 0x1209, 0x0008)
            .keys(BTN_SOUTH, BTN_EAST, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT)
            .axis(ABS_X, -32767, 32767, 0)
            .create();
        NativeGamepad.init();

        assertEquals(Arrays.asList("attach d0 b6 a1"), attachments(recorder.take()));
        pad.key(KEY_UP, true);
        pad.key(BTN_EAST, true);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down d0 b2", "down d0 b1"), buttonLines(recorder.take()));
    }

    @Test
    void hotPlugAttachesNewDevicesAndRemovalsNeverReuseIdentifiers() {
        VirtualDevices.Device first = pad("First").create();
        NativeGamepad.init();
        assertEquals(Arrays.asList("attach d0 b8 a4"), attachments(recorder.take()));

        VirtualDevices.Device second = pad("Second").create();
        NativeGamepad.detectDevices();
        assertEquals(Arrays.asList("attach d1 b8 a4"), attachments(recorder.take()));

        first.destroy();
        NativeGamepad.processEvents();
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        NativeGamepad.detectDevices();
        assertEquals(Arrays.asList("remove d0"), recorder.take());
        assertEquals(1, NativeGamepad.numDevices());

        // The kernel hands the freed node number to the next device: still a new identifier.
        second.destroy();
        VirtualDevices.Device third = kernel.hidPad(name("Third"));
        NativeGamepad.detectDevices();
        assertEquals(Arrays.asList("remove d1", "attach d2 b12 a6"),
            recorder.take().stream().filter(line -> !line.startsWith("axis")).collect(Collectors.toList()));
        third.report(0x02, 0, HAT_CENTRED, 128, 128, 128, 128);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down d2 b1"), buttonLines(recorder.take()));
        assertEquals(1, NativeGamepad.numDevices());
    }

    @Test
    void hotPlugGoesOnAfterTheInputFolderIsMadeAnew() {
        pad("Before_Vanish").create();
        NativeGamepad.init();
        assertEquals(Arrays.asList("attach d0 b8 a4"), attachments(recorder.take()));

        // The folder's watches go when its last node is closed: the first detection removes the
        // pad and closes it, the second reads the watch's IN_IGNORED and scans, the third relies
        // on a watch of the new folder.
        kernel.removeInputFolder();
        NativeGamepad.detectDevices();
        pad("After_Vanish").create();
        NativeGamepad.detectDevices();
        pad("After_Vanish").create();
        NativeGamepad.detectDevices();

        assertEquals(Arrays.asList("attach d1 b8 a4", "attach d2 b8 a4"), attachments(recorder.take()));
    }

    @Test
    void hotPlugGoesOnAfterTheWatchQueueOverflows() {
        // The guest keeps inotify queues at 16 events; each new node brings two or three.
        NativeGamepad.init();
        List<String> expected = new ArrayList<>();
        for (int index = 0; index < 10; index++) {
            pad("Crowd").create();
            expected.add("attach d" + index + " b8 a4");
        }
        NativeGamepad.detectDevices();
        pad("After_Crowd").create();
        NativeGamepad.detectDevices();

        expected.add("attach d10 b8 a4");
        assertEquals(expected, attachments(recorder.take()));
    }

    @Test
    void burstBeyondTheKernelBufferEndsInTheKernelState() {
        // With four axes the kernel keeps 128 events for this client, more than one read of 64.
        // After the drop the press lands in the first 64 events and the release beyond them,
        // where the state query flushes it from the kernel's queue: replaying those 64 after
        // the query would leave the button held.
        VirtualDevices.Device pad = pad("Burst_Pad").create();
        NativeGamepad.init();
        pad.key(BTN_NORTH, true);
        pad.key(BTN_NORTH, false);
        NativeGamepad.processEvents();
        recorder.take();

        int packets = 100;
        pad.burst(BTN_SOUTH, 70, 97, ABS_X, packets);
        NativeGamepad.processEvents();
        NativeGamepad.processEvents();

        float lastX = packets * 2.0f / 65534.0f; // the last packet set X to 100
        assertEquals(lastX, recorder.axis(0, 0, Float.NaN), 1e-6f, "X after the burst");
        assertEquals(Collections.emptyList(), recorder.pressed(0), "buttons down after the burst");
    }

    @Test
    void unreadableNodesAreSkippedUntilTheirPermissionIsGranted() {
        VirtualDevices.Device early = pad("Locked_Early").createLocked();
        pad("Open").create();
        NativeGamepad.init();
        assertEquals(Arrays.asList("attach d0 b8 a4"), attachments(recorder.take()));

        VirtualDevices.Device late = pad("Locked_Late").createLocked();
        NativeGamepad.detectDevices();
        NativeGamepad.processEvents();
        assertEquals(Collections.emptyList(), recorder.take());
        assertEquals(1, NativeGamepad.numDevices());

        // A change of mode alone must be noticed, as udev's is.
        early.grant();
        NativeGamepad.detectDevices();
        assertEquals(Arrays.asList("attach d1 b8 a4"), attachments(recorder.take()));
        late.grant();
        NativeGamepad.detectDevices();
        assertEquals(Arrays.asList("attach d2 b8 a4"), attachments(recorder.take()));

        late.key(BTN_WEST, true);
        NativeGamepad.processEvents();
        assertEquals(Arrays.asList("down d2 b3"), buttonLines(recorder.take()));
    }

    @Test
    void descriptorsAreOpenWhileRunningAndClosedByShutdown() {
        pad("Pad").create();
        kernel.hidPad(name("HID_Pad"));
        assertEquals(Collections.emptyList(), inputDescriptors(), "before init");

        NativeGamepad.init();
        List<String> open = inputDescriptors();
        assertEquals(3, open.size(), "two nodes and the watch: " + open);

        NativeGamepad.shutdown();
        assertEquals(Collections.emptyList(), inputDescriptors(), "after shutdown");
    }

    @Test
    void stateHeldAtAttachIsReportedRightAfterTheAttach() {
        Gamepads gamepads = new Gamepads();
        NativeGamepad.addListener(gamepads);
        try {
            VirtualDevices.Device held = pad("Held_Pad").create();
            held.key(BTN_EAST, true);
            held.axis(ABS_X, 32767);
            NativeGamepad.init();
            VirtualDevices.Device later = pad("Held_Later").create();
            later.key(BTN_START, true);
            kernel.hidPad(name("HID_At_Rest"));
            NativeGamepad.detectDevices();

            assertEquals(Arrays.asList("attach d0 b8 a4", "down d0 b1", "axis d0 a0 1.0", "attach d1 b8 a4", "down d1 b7"),
                recorder.take().subList(0, 5));
            // What a game loop reads before any input: the held buttons, and the HID axes at their
            // minimum, where they rest until the pad's first report.
            List<GamepadState> states = gamepads.devices();
            assertEquals(3, states.size());
            assertTrue(states.get(0).isPressed(1) && states.get(0).axis(0) == 1.0f, "held pad: " + states.get(0));
            assertTrue(states.get(1).isPressed(7), "pad plugged in held: " + states.get(1));
            for (int axis = 0; axis < 4; axis++) {
                assertEquals(-1.0f, states.get(2).axis(axis), "HID pad axis " + axis);
            }

            held.key(BTN_EAST, false);
            NativeGamepad.processEvents();
            assertEquals(Arrays.asList("up d0 b1"), recorder.take());
            assertFalse(states.get(0).isPressed(1));
        } finally {
            NativeGamepad.removeListener(gamepads);
        }
    }
}
