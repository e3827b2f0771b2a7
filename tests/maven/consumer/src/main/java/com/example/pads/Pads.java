package com.example.pads;

import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;
import com.corvanite.input.gamepad.StandardGamepad;
import com.corvanite.input.gamepad.StandardGamepads;
import com.corvanite.input.gamepad.StickwireLoader;

/** A game's loop over the standard layout, a few frames long; prints what it used. */
public final class Pads {
    private Pads() {}

    public static void main(String[] args) throws InterruptedException {
        StandardGamepads pads = StandardGamepads.register(null); // the built-in layouts
        NativeGamepad.init();
        float x = 0;
        for (int frame = 0; frame < 5; frame++) {
            pads.update(); // begins the frame, detects about once a second, reads the input
            for (StandardGamepad pad : pads.devices()) {
                if (pad.pressedThisFrame(StandardButton.SOUTH)) {
                    System.out.println("pad " + pad.deviceID() + " jumps");
                }
                x += pad.axis(StandardAxis.LEFT_X);
            }
            Thread.sleep(16);
        }
        NativeGamepad.shutdown();
        System.out.println("supported " + StickwireLoader.isSupported() + ", any pad " + pads.anyAttached() + ", x " + x);
        System.out.println("native " + StickwireLoader.loadedFrom().getFileName());
        System.out.println("version " + NativeGamepad.class.getPackage().getImplementationVersion());
    }
}
