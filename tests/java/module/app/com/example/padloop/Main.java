package com.example.padloop;

import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.StandardGamepads;
import com.corvanite.input.gamepad.StickwireLoader;

/** Loads the native from wherever stickwire came from and drives it a few frames. */
public final class Main {
    private Main() {}

    public static void main(String[] args) {
        StickwireLoader.load();
        StandardGamepads pads = StandardGamepads.register(null);
        NativeGamepad.init();
        for (int frame = 0; frame < 3; frame++) {
            pads.update();
        }
        NativeGamepad.shutdown();
        Module module = NativeGamepad.class.getModule();
        System.out.println("module " + (module.isNamed() ? module.getName() : "unnamed"));
        System.out.println("native " + StickwireLoader.loadedFrom().getFileName());
    }
}
