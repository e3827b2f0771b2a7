package com.corvanite.input.gamepad.vm;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.GamepadState;
import com.corvanite.input.gamepad.Gamepads;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.testing.TestLibrary;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Rumble on the real kernel: uinput pads that offer FF_RUMBLE, whose uploads
 * and erases the device maker answers (the kernel refuses an upload nobody
 * answers) and logs with the plays and stops it is sent. A uinput device
 * times nothing itself, so whatever ends a rumble here is visible in its log.
 */
class RealKernelRumbleTest {
    static final int BTN_SOUTH = 0x130, BTN_EAST = 0x131, ABS_X = 0x00;

    private VirtualDevices kernel;
    private Gamepads pads;
    private static int names;

    @BeforeAll
    static void loadLibrary() {
        TestLibrary.load();
    }

    @BeforeEach
    void startClean() {
        NativeGamepad.shutdown();
        kernel = new VirtualDevices();
        pads = Gamepads.register();
    }

    @AfterEach
    void stop() {
        NativeGamepad.shutdown();
        NativeGamepad.removeListener(pads);
        kernel.close();
    }

    private VirtualDevices.Builder pad() {
        return kernel.uinput("Rumble_Pad_" + (names++), 0x045e, 0x028e)
            .keys(BTN_SOUTH, BTN_EAST)
            .axis(ABS_X, -32768, 32767, 0);
    }

    private int onlyDevice() {
        List<GamepadState> devices = pads.devices();
        assertEquals(1, devices.size(), "devices: " + devices);
        return devices.get(0).deviceID();
    }

    private static void assertStoppedAndErased(List<String> log, String what) {
        assertTrue(log.contains("stop 0"), what + ": " + log);
        assertEquals("erase 0", log.get(log.size() - 1), what + ": " + log);
    }

    @Test
    void theUploadCarriesTheMagnitudesAndDurationThenPlaysReplacesAndStops() {
        VirtualDevices.Device pad = pad().forceFeedback(16).create();
        NativeGamepad.init();
        int id = onlyDevice();
        assertTrue(NativeGamepad.canRumble(id));

        assertTrue(NativeGamepad.rumble(id, 1f, 0.5f, 300));
        assertEquals(Arrays.asList("upload 0 65535 32768 300", "play 0"), pad.forceFeedbackLog(),
            "strong = low frequency, weak = high, the length in milliseconds");

        assertTrue(NativeGamepad.rumble(id, 0.25f, 0f, 60_000));
        assertEquals(Arrays.asList("upload 0 16384 0 60000", "play 0"), pad.forceFeedbackLog(),
            "the running effect is replaced in its slot");

        NativeGamepad.stopRumble(id);
        assertStoppedAndErased(pad.forceFeedbackLog(), "stopRumble");
        assertTrue(NativeGamepad.rumble(id, 1f, 1f, 100));
        assertEquals(Arrays.asList("upload 0 65535 65535 100", "play 0"), pad.forceFeedbackLog(),
            "a new upload after the erase");
        assertTrue(NativeGamepad.rumble(id, 1f, 1f, 0));
        assertStoppedAndErased(pad.forceFeedbackLog(), "a duration of 0");
    }

    /** No thread: nothing reaches the device between calls; the first call after the end stops it. */
    @Test
    void theFirstCallAfterTheDurationEndsTheEffect() throws InterruptedException {
        VirtualDevices.Device pad = pad().forceFeedback(4).create();
        NativeGamepad.init();
        int id = onlyDevice();
        assertTrue(NativeGamepad.rumble(id, 1f, 1f, 50));
        assertEquals(Arrays.asList("upload 0 65535 65535 50", "play 0"), pad.forceFeedbackLog());

        Thread.sleep(300);
        assertEquals(Arrays.asList(), pad.forceFeedbackLog(), "nothing between calls");
        NativeGamepad.processEvents();
        assertStoppedAndErased(pad.forceFeedbackLog(), "the first processEvents after the end");
    }

    @Test
    void removalAndShutdownLeaveNothingPlaying() {
        VirtualDevices.Device first = pad().forceFeedback(4).create();
        NativeGamepad.init();
        int firstID = onlyDevice();
        assertTrue(NativeGamepad.rumble(firstID, 1f, 1f, 60_000));
        first.forceFeedbackLog();
        first.destroy();
        NativeGamepad.processEvents();
        NativeGamepad.detectDevices();
        assertEquals(0, pads.devices().size());
        assertFalse(NativeGamepad.rumble(firstID, 1f, 1f, 100), "a removed pad");

        VirtualDevices.Device second = pad().forceFeedback(4).create();
        NativeGamepad.detectDevices();
        int secondID = onlyDevice();
        assertTrue(NativeGamepad.rumble(secondID, 1f, 1f, 60_000));
        second.forceFeedbackLog();
        NativeGamepad.shutdown();
        assertStoppedAndErased(second.forceFeedbackLog(), "shutdown");
    }

    /** An application that ends without shutdown: the kernel erases its effect as its node closes. */
    @Test
    void aProcessEndingWithoutShutdownLeavesNothingPlaying() throws Exception {
        VirtualDevices.Device pad = pad().forceFeedback(4).create();
        String java = ProcessHandle.current().info().command().orElse("java");
        Process child = new ProcessBuilder(java, "-Xcheck:jni",
                "-Dstickwire.library=" + System.getProperty("stickwire.library"),
                "-cp", System.getProperty("java.class.path"), RumbleAndExit.class.getName())
            .redirectErrorStream(true).start();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(child.waitFor(120, TimeUnit.SECONDS), "the child ends");
        assertEquals(0, child.exitValue(), output);

        List<String> log = pad.forceFeedbackLog();
        assertEquals(Arrays.asList("upload 0 65535 65535 60000", "play 0"), log.subList(0, Math.min(2, log.size())), "" + log);
        assertStoppedAndErased(log.subList(2, log.size()), "the child's end");
    }

    @Test
    void withoutForceFeedbackOrWriteAccessAPadCannotRumbleAndStillReads() {
        pad().create();
        VirtualDevices.Device readOnly = pad().forceFeedback(4).createReadOnly();
        NativeGamepad.init();
        assertEquals(2, pads.devices().size(), "both pads are read");
        for (GamepadState state : pads.devices()) {
            assertFalse(NativeGamepad.canRumble(state.deviceID()), "device " + state.deviceID());
            assertFalse(NativeGamepad.rumble(state.deviceID(), 1f, 1f, 100), "device " + state.deviceID());
        }
        assertEquals(Arrays.asList(), readOnly.forceFeedbackLog());

        readOnly.key(BTN_EAST, true);
        NativeGamepad.processEvents();
        assertTrue(pads.devices().get(1).isPressed(1), "the read-only node reads input");
    }
}
