package com.corvanite.input.gamepad.demo;

import java.nio.file.Path;
import java.util.List;

/**
 * A scripted session on the stand-ins, frame by frame: two XInput pads and
 * one HID pad with a hat switch arrive, press buttons and the d-pad, sweep
 * their sticks, circle the hat, pull the triggers and are unplugged again. Every step is
 * tied to a frame number, so a given frame always shows the same picture.
 */
final class ScriptedSession implements Source {
    /** The session's last frame; the text mode ends after it. */
    static final int LAST_FRAME = 420;

    // XInput button masks (the XInput stand-in's script takes the raw word).
    private static final int A = 0x1000;
    private static final int B = 0x2000;
    private static final int X = 0x4000;
    private static final int DPAD_UP = 0x0001;
    private static final int DPAD_DOWN = 0x0002;
    private static final int DPAD_LEFT = 0x0004;
    private static final int DPAD_RIGHT = 0x0008;

    /** Hat first (axes 0 and 1), four axes 0..255 (axes 2 to 5), twelve buttons; cookies count from 1. */
    static final String HID_ELEMENTS = "hat axis:0:255 axis:0:255 axis:0:255 axis:0:255 buttons:12";
    private static final int HAT_COOKIE = 1;
    private static final int FIRST_AXIS_COOKIE = 2;
    private static final int FIRST_BUTTON_COOKIE = 6;
    private static final int HAT_CENTRED = 8;
    private static final long NANOS_PER_FRAME = 1_000_000_000L / GamepadMonitor.FRAMES_PER_SECOND;

    private final StandinSession xinput;
    private final StandinSession hid;
    private final int[] xinputButtons = new int[2];
    private int hidPad;

    private final KeyedListener xinputListener;
    private final KeyedListener hidListener;

    /**
     * Loads both stand-ins, each in its own class loader over {@code apiClasses},
     * its script jar and {@code monitorJar}, and starts both libraries; pads
     * are mapped with the lines of {@code mappings} (null for none). The
     * XInput pads have their built-in layout; the HID pad stays raw unless a
     * line maps it.
     */
    ScriptedSession(MonitorModel model, Path mappings, Path apiClasses, Path monitorJar,
            Path xinputLibrary, Path xinputScript, Path hidLibrary, Path hidScript) {
        xinputListener = new KeyedListener("XInput", (buttons, axes) -> Layout.xinput(), model);
        hidListener = new KeyedListener("HID", (buttons, axes) -> Layout.hidWithHat(axes), model);
        xinput = new StandinSession(xinputLibrary, List.of(apiClasses, xinputScript, monitorJar),
                "com.corvanite.input.gamepad.testing.XInputScript", xinputListener);
        hid = new StandinSession(hidLibrary, List.of(apiClasses, hidScript, monitorJar),
                "com.corvanite.input.gamepad.testing.HidScript", hidListener);
        xinputListener.useRumbler(xinput);
        hidListener.useRumbler(hid);
        xinput.registerStandard(mappings);
        hid.registerStandard(mappings);
        xinput.script("reset");
        hid.script("reset");
        xinput.init();
        hid.init();
    }

    @Override
    public String description() {
        return "scripted session: two XInput pads and one HID pad on the stand-ins";
    }

    @Override
    public void frame(int frame) {
        act(frame);
        if (frame % GamepadMonitor.FRAMES_PER_SECOND == 0) {
            xinput.detectDevices();
            hid.detectDevices();
        }
        xinput.processEvents();
        hid.processEvents();
        xinputListener.readStandard(xinput);
        hidListener.readStandard(hid);
    }

    @Override
    public boolean finishedAfter(int frame) {
        return frame >= LAST_FRAME;
    }

    /** The script: what the pads do at this frame. */
    private void act(int f) {
        // Arrivals: one pad from the start, the other two come a little later
        // and show up at the next detection, a second in.
        if (f == 0) {
            xinput.script("connect", 0);
        }
        if (f == 20) {
            xinput.script("connect", 1);
            hidPad = (Integer) hid.script("addDevice", 0x1234, 0x5678, "Scripted HID pad", HID_ELEMENTS);
        }

        // XInput 0: A and B, then the left stick circles once while the right one sways.
        pressAt(f, 0, A, 70, 220);
        pressAt(f, 0, B, 80, 110);
        if (f >= 90 && f < 210) {
            double turn = 2 * Math.PI * (f - 90) / 120;
            double sway = 2 * Math.PI * (f - 90) / 60;
            xinput.script("setLeftStick", 0, (int) Math.round(Math.cos(turn) * 32767), (int) Math.round(Math.sin(turn) * 32767));
            xinput.script("setRightStick", 0, (int) Math.round(Math.sin(sway) * 20000), 0);
        }
        if (f == 210) {
            xinput.script("setLeftStick", 0, 0, 0);
            xinput.script("setRightStick", 0, 0, 0);
        }
        // Later the d-pad, clockwise from up.
        pressAt(f, 0, DPAD_UP, 290, 305);
        pressAt(f, 0, DPAD_RIGHT, 305, 320);
        pressAt(f, 0, DPAD_DOWN, 320, 335);
        pressAt(f, 0, DPAD_LEFT, 335, 350);

        // XInput 1: trigger pulls, one after the other, and X held meanwhile.
        if (f >= 120 && f <= 230) {
            xinput.script("setTriggers", 1, triangle(f - 120), triangle(f - 150));
        }
        pressAt(f, 1, X, 140, 190);
        if (f >= 240 && f < 300) {
            double turn = 2 * Math.PI * (f - 240) / 60;
            xinput.script("setRightStick", 1, (int) Math.round(Math.sin(turn) * 32767), (int) Math.round(Math.cos(turn) * 32767));
        }
        if (f == 300) {
            xinput.script("setRightStick", 1, 0, 0);
        }

        // HID 0: the hat goes round the eight directions, the buttons light up
        // in turn, then the stick circles and the two other axes ramp.
        if (f >= 100 && f < 180 && (f - 100) % 10 == 0) {
            hidValue(HAT_COOKIE, (f - 100) / 10, f);
        }
        if (f == 180) {
            hidValue(HAT_COOKIE, HAT_CENTRED, f);
        }
        if (f >= 130 && f < 190) {
            int button = (f - 130) / 5;
            if ((f - 130) % 5 == 0) {
                hidValue(FIRST_BUTTON_COOKIE + button, 1, f);
                if (button > 0) {
                    hidValue(FIRST_BUTTON_COOKIE + button - 1, 0, f);
                }
            }
        }
        if (f == 190) {
            hidValue(FIRST_BUTTON_COOKIE + 11, 0, f);
        }
        if (f >= 200 && f < 320) {
            double turn = 2 * Math.PI * (f - 200) / 120;
            hidValue(FIRST_AXIS_COOKIE, 128 + (int) Math.round(Math.cos(turn) * 127), f);
            hidValue(FIRST_AXIS_COOKIE + 1, 128 + (int) Math.round(Math.sin(turn) * 127), f);
            hidValue(FIRST_AXIS_COOKIE + 2, (f - 200) * 255 / 119, f);
            hidValue(FIRST_AXIS_COOKIE + 3, 128 + (int) Math.round(Math.sin(2 * turn) * 127), f);
        }
        // The stick pushed into the lower right corner: both axes at their end.
        if (f == 320) {
            hidValue(FIRST_AXIS_COOKIE, 255, f);
            hidValue(FIRST_AXIS_COOKIE + 1, 255, f);
            hidValue(FIRST_AXIS_COOKIE + 2, 128, f);
            hidValue(FIRST_AXIS_COOKIE + 3, 128, f);
        }
        if (f == 328) {
            hidValue(FIRST_AXIS_COOKIE, 128, f);
            hidValue(FIRST_AXIS_COOKIE + 1, 128, f);
        }

        // Unplugging: XInput notices while polling, HID while the library runs its run-loop mode.
        if (f == 330) {
            xinput.script("disconnect", 1);
        }
        if (f == 360) {
            hid.script("removeDevice", hidPad);
        }
        if (f == 390) {
            xinput.script("disconnect", 0);
        }
    }

    /** Holds the button of XInput pad {@code pad} from frame {@code down} until frame {@code up}. */
    private void pressAt(int f, int pad, int mask, int down, int up) {
        if (f == down || f == up) {
            xinputButtons[pad] = f == down ? xinputButtons[pad] | mask : xinputButtons[pad] & ~mask;
            xinput.script("setButtons", pad, xinputButtons[pad]);
        }
    }

    /** A trigger pull: up over 30 frames, held for 20, down over 30; 0 outside. */
    private static int triangle(int t) {
        if (t <= 0 || t >= 80) {
            return 0;
        }
        if (t < 30) {
            return t * 255 / 30;
        }
        if (t <= 50) {
            return 255;
        }
        return (80 - t) * 255 / 30;
    }

    private void hidValue(int cookie, long value, int frame) {
        hid.script("reportValue", hidPad, cookie, value, frame * NANOS_PER_FRAME);
    }

    @Override
    public void close() {
        xinput.shutdown();
        hid.shutdown();
        xinput.script("reset");
        // The HID stand-in counts CF objects leaked or misused by the backend.
        String problems = (String) hid.script("reset");
        if (problems != null) {
            System.err.println("HID stand-in: " + problems);
        }
        xinput.close();
        hid.close();
    }
}
