package com.corvanite.input.gamepad.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.corvanite.input.gamepad.GamepadListener;
import com.corvanite.input.gamepad.GamepadState;
import com.corvanite.input.gamepad.Gamepads;
import com.corvanite.input.gamepad.NativeGamepad;
import java.util.ArrayList;
import java.util.List;

/**
 * A shutdown forgets every device without removals: a registry made after
 * the library is started again must take over the pads announced since,
 * and none of before, on every backend, whenever the platform reports them.
 */
public final class RestartScenario {
    private RestartScenario() {}

    /**
     * Runs from a stopped library with nothing plugged in; stops it again.
     *
     * @param plugIn makes a pad present; the library may list it at init or at a later detection
     * @param report lets the platform report what changed, without any call that announces it
     */
    public static void run(Runnable plugIn, Runnable report) {
        List<Integer> announced = new ArrayList<>();
        GamepadListener heard = new GamepadListener() {
            @Override
            public void deviceAttached(int deviceID, int numButtons, int numAxes) {
                announced.add(deviceID);
            }

            @Override
            public void deviceRemoved(int deviceID) {
                announced.remove(Integer.valueOf(deviceID));
            }
        };
        NativeGamepad.addListener(heard);
        try {
            plugIn.run();
            NativeGamepad.init();
            report.run();
            NativeGamepad.detectDevices();
            assertEquals(1, announced.size(), "the pad announced before the restart");

            NativeGamepad.shutdown();
            announced.clear();
            NativeGamepad.init();
            report.run();
            assertEquals(announced, listedByANewRegistry(), "once the platform reported the pad again");
            NativeGamepad.detectDevices();
            assertEquals(1, announced.size(), "the pad announced again");
            assertEquals(announced, listedByANewRegistry(), "once it is announced again");
        } finally {
            NativeGamepad.removeListener(heard);
            NativeGamepad.shutdown();
        }
    }

    private static List<Integer> listedByANewRegistry() {
        Gamepads late = Gamepads.register();
        try {
            List<Integer> listed = new ArrayList<>();
            for (GamepadState pad : late.devices()) {
                listed.add(pad.deviceID());
            }
            return listed;
        } finally {
            NativeGamepad.removeListener(late);
        }
    }
}
