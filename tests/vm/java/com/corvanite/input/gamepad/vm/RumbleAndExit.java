package com.corvanite.input.gamepad.vm;

import com.corvanite.input.gamepad.Gamepads;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.testing.TestLibrary;

/**
 * A child process of the rumble tests: an application that sets its one pad
 * rumbling for a minute and ends at once, without shutdown.
 */
public final class RumbleAndExit {
    private RumbleAndExit() {}

    public static void main(String[] args) {
        TestLibrary.load();
        Gamepads pads = Gamepads.register();
        NativeGamepad.init();
        if (pads.devices().size() != 1) {
            System.out.println("expected one pad, found " + pads.devices().size());
            Runtime.getRuntime().halt(2);
        }
        boolean taken = NativeGamepad.rumble(pads.devices().get(0).deviceID(), 1f, 1f, 60_000);
        System.out.println(taken ? "rumbling" : "rumble refused");
        System.out.flush();
        Runtime.getRuntime().halt(taken ? 0 : 3);
    }
}
