package com.corvanite.input.gamepad.vm;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.MappingDatabase;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;
import com.corvanite.input.gamepad.StandardGamepad;
import com.corvanite.input.gamepad.StandardGamepads;
import com.corvanite.input.gamepad.testing.TestLibrary;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.UncheckedIOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The standard layout against SDL2's game controller layer (Debian's
 * libSDL2, run beside the JVM through its public interface by sdl_parity.c)
 * on the same uinput pads, each with the identity and capability set its
 * kernel driver gives it: the same GUID (SDL's name checksum aside), the same
 * mapping name, and the same standard state after every raw change. Both
 * sides read their shipped mappings (ours: the table taken from that very
 * SDL2), and in a second round also the same small mapping file.
 */
class SdlParityTest {
    /** One pad: name, bus, vendor, product, version, key codes, then axes as code:min:max:rest. */
    static final class Pad {
        final String name;
        final int bus, vendor, product, version;
        final int[] keys;
        final int[][] axes;

        Pad(String name, int bus, int vendor, int product, int version, String keys, String axes) {
            this.name = name;
            this.bus = bus;
            this.vendor = vendor;
            this.product = product;
            this.version = version;
            String[] keyCodes = keys.split(",");
            this.keys = new int[keyCodes.length];
            for (int i = 0; i < keyCodes.length; i++) {
                this.keys[i] = Integer.decode(keyCodes[i]);
            }
            String[] axisSpecs = axes.split(",");
            this.axes = new int[axisSpecs.length][];
            for (int i = 0; i < axisSpecs.length; i++) {
                String[] parts = axisSpecs[i].split(":");
                this.axes[i] = new int[] {Integer.decode(parts[0]), Integer.parseInt(parts[1]),
                    Integer.parseInt(parts[2]), Integer.parseInt(parts[3])};
            }
        }

        @Override
        public String toString() {
            return name.trim();
        }
    }

    private static final String XPAD_KEYS = "0x130,0x131,0x133,0x134,0x136,0x137,0x13a,0x13b,0x13c,0x13d,0x13e";
    private static final String XPAD_AXES = "0x0:-32768:32767:0,0x1:-32768:32767:0,0x2:0:255:0,0x3:-32768:32767:0,"
            + "0x4:-32768:32767:0,0x5:0:255:0,0x10:-1:1:0,0x11:-1:1:0";
    private static final String XBOX_ONE_AXES = "0x0:-32768:32767:0,0x1:-32768:32767:0,0x2:0:1023:0,"
            + "0x3:-32768:32767:0,0x4:-32768:32767:0,0x5:0:1023:0,0x10:-1:1:0,0x11:-1:1:0";
    private static final String SONY_KEYS = "0x130,0x131,0x133,0x134,0x136,0x137,0x138,0x139,0x13a,0x13b,0x13c,"
            + "0x13d,0x13e";
    private static final String SONY_AXES = "0x0:0:255:128,0x1:0:255:128,0x2:0:255:0,0x3:0:255:128,0x4:0:255:128,"
            + "0x5:0:255:0,0x10:-1:1:0,0x11:-1:1:0";

    /** The kernel drivers' pads, and one without vendor and product, whose GUID holds its name. */
    static List<Pad> pads() {
        List<Pad> pads = new ArrayList<>();
        pads.add(new Pad("Microsoft X-Box 360 pad", 3, 0x045e, 0x028e, 0x0114, XPAD_KEYS, XPAD_AXES));
        pads.add(new Pad("Microsoft X-Box One S pad", 3, 0x045e, 0x02ea, 0x0301, XPAD_KEYS, XBOX_ONE_AXES));
        pads.add(new Pad("Microsoft Xbox Series S|X Controller", 3, 0x045e, 0x0b12, 0x050f, "0xa7," + XPAD_KEYS,
                XBOX_ONE_AXES));
        pads.add(new Pad("Sony Interactive Entertainment Wireless Controller", 3, 0x054c, 0x09cc, 0x8111,
                SONY_KEYS, SONY_AXES));
        pads.add(new Pad("Sony Interactive Entertainment DualSense Wireless Controller", 3, 0x054c, 0x0ce6, 0x8111,
                SONY_KEYS, SONY_AXES));
        pads.add(new Pad("Nintendo Switch Pro Controller", 5, 0x057e, 0x2009, 0x0001,
                "0x130,0x131,0x132,0x133,0x134,0x135,0x136,0x137,0x138,0x139,0x13a,0x13b,0x13c,0x13d,0x13e,0x13f",
                "0x0:-32767:32767:0,0x1:-32767:32767:0,0x3:-32767:32767:0,0x4:-32767:32767:0,0x10:-1:1:0,0x11:-1:1:0"));
        pads.add(new Pad("Logitech Gamepad F310", 3, 0x046d, 0xc21d, 0x4014, XPAD_KEYS, XPAD_AXES));
        pads.add(new Pad("DragonRise Inc.   Generic   USB  Joystick  ", 3, 0x0079, 0x0006, 0x0110,
                "0x120,0x121,0x122,0x123,0x124,0x125,0x126,0x127,0x128,0x129,0x12a,0x12b",
                "0x0:0:255:128,0x1:0:255:128,0x2:0:255:128,0x3:0:255:128,0x5:0:255:128,0x10:-1:1:0,0x11:-1:1:0"));
        pads.add(new Pad("Virtual Joystick With A Long Name", 6, 0, 0, 0, XPAD_KEYS, XPAD_AXES));
        return pads;
    }

    static Stream<Arguments> cases() {
        List<Arguments> cases = new ArrayList<>();
        for (boolean withFile : new boolean[] {false, true}) {
            for (Pad pad : pads()) {
                cases.add(Arguments.of(pad, withFile));
            }
        }
        return cases.stream();
    }

    // SDL's button order, and ours for each of its buttons; its axis order is ours.
    private static final StandardButton[] SDL_BUTTONS = {
        StandardButton.A, StandardButton.B, StandardButton.X, StandardButton.Y, StandardButton.BACK,
        StandardButton.GUIDE, StandardButton.START, StandardButton.LEFT_STICK, StandardButton.RIGHT_STICK,
        StandardButton.LEFT_SHOULDER, StandardButton.RIGHT_SHOULDER, StandardButton.DPAD_UP, StandardButton.DPAD_DOWN,
        StandardButton.DPAD_LEFT, StandardButton.DPAD_RIGHT};

    private VirtualDevices kernel;
    private Process sdl;
    private BufferedReader sdlOut;
    private Writer sdlIn;
    private StandardGamepads pads;

    @BeforeAll
    static void loadLibrary() {
        TestLibrary.load();
    }

    @AfterEach
    void stop() throws InterruptedException {
        NativeGamepad.shutdown();
        NativeGamepad.removeListener(pads);
        if (sdl != null) {
            sdl.destroy();
            sdl.waitFor();
        }
        if (kernel != null) {
            kernel.close();
        }
    }

    @ParameterizedTest(name = "{0}, with the file: {1}")
    @MethodSource("cases")
    void sdlAndTheStandardLayoutAgreeAfterEveryRawChange(Pad pad, boolean withFile) throws IOException {
        String file = System.getProperty("stickwire.vm.parity.mappings");
        MappingDatabase database = null;
        if (withFile) {
            database = new MappingDatabase();
            database.load(Paths.get(file));
            assertEquals("[]", database.problems().toString());
        }
        pads = StandardGamepads.register(database);
        NativeGamepad.init();

        kernel = new VirtualDevices();
        VirtualDevices.Builder builder = kernel.uinput("parity", pad.vendor, pad.product)
                .identity(pad.bus, pad.version, pad.name)
                .keys(pad.keys);
        for (int[] axis : pad.axes) {
            builder.axis(axis[0], axis[1], axis[2], axis[3]);
        }
        VirtualDevices.Device device = builder.create();
        StandardGamepad ours = attached();

        // SDL finds the pad as it starts: it is the only one.
        startSdl();
        if (withFile) {
            assertTrue(sdl("load " + file).startsWith("ok "), "SDL read the file");
        }
        String[] opened = sdl("open").split(" ");
        String mappingName = sdlOut.readLine();
        String joystickName = sdlOut.readLine();
        String theirGuid = opened[1];
        boolean theirMapped = opened[2].equals("1");
        // Bytes 2-3 hold SDL's name checksum; ours print 0000 there.
        assertEquals(theirGuid.substring(0, 4) + "0000" + theirGuid.substring(8), ours.identity().guid(), "GUID");
        assertEquals(theirMapped, ours.isMapped(), "mapped: " + ours.mappingSource() + " " + pads.problems());
        if (theirMapped && ours.mappingSource().startsWith("mapping line")) {
            assertEquals(mappingName, ours.mappingName(), "mapping name (" + ours.mappingSource() + ")");
        } else if (theirMapped) {
            // Without a line, both name the mapping after the device, each as it names devices (SDL knows
            // pretty names for some, "Xbox Series X Controller" for this one's kernel name).
            assertEquals(joystickName, mappingName, "SDL's mapping made from the kernel's codes");
            assertEquals(ours.name(), ours.mappingName(), "our kernel gamepad layout");
        }

        // Until a control first reports, the two start from different places (SDL asks the kernel, our
        // raw view starts at rest): each axis moves once, off its rest and back, before the comparisons.
        for (int[] axis : pad.axes) {
            device.axis(axis[0], axis[3] == axis[2] ? axis[1] : axis[3] + 1);
            device.axis(axis[0], axis[3]);
        }
        compare(ours, "every axis back at rest");

        for (int key : pad.keys) {
            device.key(key, true);
            compare(ours, "key 0x" + Integer.toHexString(key) + " pressed");
            device.key(key, false);
            compare(ours, "key 0x" + Integer.toHexString(key) + " released");
        }
        for (int[] axis : pad.axes) {
            String what = "axis 0x" + Integer.toHexString(axis[0]);
            int quarter = axis[1] + (axis[2] - axis[1]) / 4;
            for (int value : new int[] {axis[1], quarter, axis[2], axis[2] - (axis[2] - axis[1]) / 4, axis[3]}) {
                device.axis(axis[0], value);
                compare(ours, what + " at " + value);
            }
        }
        // Two controls at once: the first two keys, and the first two axes at their maximum.
        device.key(pad.keys[0], true);
        device.key(pad.keys[1], true);
        compare(ours, "two keys held");
        device.send(VirtualDevices.EV_ABS, pad.axes[0][0], pad.axes[0][2], VirtualDevices.EV_ABS, pad.axes[1][0],
                pad.axes[1][2]);
        compare(ours, "two axes at their maximum");
        assertEquals("ok", sdl("close"));
        device.destroy();
    }

    private void startSdl() throws IOException {
        ProcessBuilder builder = new ProcessBuilder(System.getProperty("stickwire.vm.sdl"));
        // No udev runs in the guest: SDL looks at /dev/input itself.
        builder.environment().put("SDL_JOYSTICK_DISABLE_UDEV", "1");
        builder.environment().remove("SDL_GAMECONTROLLERCONFIG");
        builder.environment().remove("SDL_GAMECONTROLLERCONFIG_FILE");
        builder.redirectError(ProcessBuilder.Redirect.INHERIT);
        sdl = builder.start();
        sdlOut = new BufferedReader(new InputStreamReader(sdl.getInputStream(), StandardCharsets.UTF_8));
        sdlIn = new OutputStreamWriter(sdl.getOutputStream(), StandardCharsets.UTF_8);
        assertEquals("ok ready", sdlOut.readLine());
    }

    private String sdl(String command) {
        try {
            sdlIn.write(command + "\n");
            sdlIn.flush();
            String answer = sdlOut.readLine();
            if (answer == null || !answer.startsWith("ok")) {
                throw new AssertionError("sdl_parity: " + command + ": " + answer);
            }
            return answer;
        } catch (IOException failure) {
            throw new UncheckedIOException(failure);
        }
    }

    /** The one pad, once the library has announced it. */
    private StandardGamepad attached() {
        for (int attempt = 0; attempt < 500; attempt++) {
            NativeGamepad.detectDevices();
            NativeGamepad.processEvents();
            if (!pads.devices().isEmpty()) {
                return pads.devices().get(0);
            }
            sleep();
        }
        throw new AssertionError("the pad never attached");
    }

    private static void sleep() {
        try {
            Thread.sleep(10);
        } catch (InterruptedException interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    /** Both sides read what the kernel has by now, and must agree on every standard control. */
    private void compare(StandardGamepad ours, String step) {
        NativeGamepad.processEvents();
        String[] theirs = sdl("state").split(" ");
        StringBuilder ourButtons = new StringBuilder();
        for (StandardButton button : SDL_BUTTONS) {
            ourButtons.append(ours.isPressed(button) ? '1' : '0');
        }
        assertEquals(theirs[1], ourButtons.toString(), step + ": buttons in SDL's order (" + ours.mappingSource() + ")");
        for (StandardAxis axis : StandardAxis.values()) {
            float their = Math.max(-1f, Integer.parseInt(theirs[2 + axis.ordinal()]) / 32767f);
            assertEquals(their, ours.axisWithoutDeadZone(axis), 0.02f, step + ": " + axis + " (" + ours.mappingSource() + ")");
        }
    }
}
