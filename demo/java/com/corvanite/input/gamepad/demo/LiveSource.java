package com.corvanite.input.gamepad.demo;

import com.corvanite.input.gamepad.MappingDatabase;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.StandardGamepads;

/** The real controllers, through the native library that StickwireLoader loaded. */
final class LiveSource implements Source {
    private final String platform;
    private final KeyedListener listener;
    private final StandardGamepads pads;
    private final StandardReader standard;

    /**
     * Starts the library, mapping pads with {@code mappings} (null for the
     * built-in layouts only); on Windows the plugged-in pads are announced
     * right here.
     */
    LiveSource(MonitorModel model, MappingDatabase mappings) {
        String os = System.getProperty("os.name", "");
        String name = os.startsWith("Windows") ? "XInput" : os.startsWith("Mac") ? "HID" : "Pad";
        platform = os + " " + System.getProperty("os.arch", "");
        listener = new KeyedListener(name, Layout::live, model);
        listener.useRumbler(new Rumbler() {
            @Override
            public boolean canRumble(int deviceID) {
                return NativeGamepad.canRumble(deviceID);
            }

            @Override
            public void rumble(int deviceID) {
                NativeGamepad.rumble(deviceID, INTENSITY, INTENSITY, MILLIS);
            }
        });
        NativeGamepad.addListener(listener);
        pads = StandardGamepads.register(mappings);
        standard = new DirectStandardReader(pads);
        NativeGamepad.init();
        NativeGamepad.detectDevices();
        listener.readStandard(standard);
    }

    int numDevices() {
        return NativeGamepad.numDevices();
    }

    @Override
    public String description() {
        return "live controllers (" + platform + ")";
    }

    @Override
    public void frame(int frame) {
        if (frame % GamepadMonitor.FRAMES_PER_SECOND == 0) {
            NativeGamepad.detectDevices();
        }
        NativeGamepad.processEvents();
        listener.readStandard(standard);
    }

    @Override
    public boolean finishedAfter(int frame) {
        return false;
    }

    @Override
    public void close() {
        NativeGamepad.shutdown();
        NativeGamepad.removeListener(pads);
        NativeGamepad.removeListener(listener);
    }
}
