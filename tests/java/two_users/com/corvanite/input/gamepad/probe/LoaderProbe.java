package com.corvanite.input.gamepad.probe;

import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.StickwireLoader;

/** Loads the native as an application does and says from where; run by the two-user loader cases. */
public final class LoaderProbe {
    private LoaderProbe() {}

    public static void main(String[] args) {
        StickwireLoader.load();
        System.out.println("loaded " + StickwireLoader.loadedFrom());
        System.out.println("devices " + NativeGamepad.numDevices());
    }
}
