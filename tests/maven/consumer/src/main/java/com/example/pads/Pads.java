package com.example.pads;

import com.corvanite.input.gamepad.GamepadState;
import com.corvanite.input.gamepad.Gamepads;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.StickwireLoader;

/** A few frames of a game loop that polls the controllers; prints what it used. */
public final class Pads {
    private Pads() {}

    public static void main(String[] args) {
        Gamepads gamepads = Gamepads.register();
        NativeGamepad.init();
        for (int frame = 0; frame < 3; frame++) {
            gamepads.startFrame();
            NativeGamepad.processEvents();
            NativeGamepad.detectDevices();
            for (GamepadState pad : gamepads.devices()) {
                if (pad.numButtons() > 0 && pad.pressedThisFrame(0)) {
                    System.out.println("pad " + pad.deviceID() + " pressed 0");
                }
            }
        }
        NativeGamepad.shutdown();
        System.out.println("native " + StickwireLoader.loadedFrom().getFileName());
        System.out.println("version " + NativeGamepad.class.getPackage().getImplementationVersion());
    }
}
