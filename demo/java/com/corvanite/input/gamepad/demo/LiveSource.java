package com.corvanite.input.gamepad.demo;

import com.corvanite.input.gamepad.NativeGamepad;

/** The real controllers, through the native library that StickwireLoader loaded. */
final class LiveSource implements Source {
    private final String platform;
    private final KeyedListener listener;

    /** Starts the library; on Windows the plugged-in pads are announced right here. */
    LiveSource(MonitorModel model) {
        String os = System.getProperty("os.name", "");
        String name = os.startsWith("Windows") ? "XInput" : os.startsWith("Mac") ? "HID" : "Pad";
        platform = os + " " + System.getProperty("os.arch", "");
        listener = new KeyedListener(name, Layout::live, model);
        NativeGamepad.addListener(listener);
        NativeGamepad.init();
        NativeGamepad.detectDevices();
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
    }

    @Override
    public boolean finishedAfter(int frame) {
        return false;
    }

    @Override
    public void close() {
        NativeGamepad.shutdown();
        NativeGamepad.removeListener(listener);
    }
}
