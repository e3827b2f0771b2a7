package com.corvanite.input.gamepad.demo;

import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.function.Consumer;

/**
 * The devices and the event log that the monitor shows, fed by every source
 * (the live library or the scripted stand-ins) with device keys such as
 * "XInput 0". Touched on the Swing event thread only.
 */
final class MonitorModel {
    private final Map<String, DeviceModel> devices = new LinkedHashMap<>();
    private final List<Consumer<String>> logSinks = new ArrayList<>();
    private boolean devicesChanged;

    /** Adds a receiver of every log line, as it is made. */
    void addLogSink(Consumer<String> sink) {
        logSinks.add(sink);
    }

    /** The attached devices in arrival order. */
    List<DeviceModel> devices() {
        return Collections.unmodifiableList(new ArrayList<>(devices.values()));
    }

    DeviceModel device(String key) {
        return devices.get(key);
    }

    /** True once after a device came or went, so the window rebuilds its panels only then. */
    boolean takeDevicesChanged() {
        boolean changed = devicesChanged;
        devicesChanged = false;
        return changed;
    }

    void note(String line) {
        for (Consumer<String> sink : logSinks) {
            sink.accept(line);
        }
    }

    void attached(String key, int numButtons, int numAxes, Layout layout) {
        devices.put(key, new DeviceModel(key, numButtons, numAxes, layout));
        devicesChanged = true;
        note(key + " attached: " + numButtons + " buttons, " + numAxes + " axes");
    }

    /** What the device's Rumble button does; null: it cannot rumble. */
    void rumble(String key, Runnable action) {
        DeviceModel device = devices.get(key);
        if (device != null) {
            device.rumble = action;
        }
    }

    void removed(String key) {
        devices.remove(key);
        devicesChanged = true;
        note(key + " removed");
    }

    void button(String key, int buttonID, boolean down) {
        DeviceModel device = devices.get(key);
        if (device != null && buttonID >= 0 && buttonID < device.buttons.length) {
            device.buttons[buttonID] = down;
        }
        note(key + " button " + buttonID + (down ? " down" : " up"));
    }

    /** A device's standard view after a frame; a device that gains or loses it gets a new panel. */
    void standard(String key, String source, boolean[] buttons, boolean[] present, float[] axes) {
        DeviceModel device = devices.get(key);
        if (device == null) {
            return;
        }
        if (source != null && !source.equals(device.standardSource)) {
            note(key + ": standard layout from " + source);
            devicesChanged = true;
        } else if (source == null && device.standardSource != null) {
            devicesChanged = true;
        }
        device.standardSource = source;
        if (source != null) {
            System.arraycopy(present, 0, device.standardPresent, 0, present.length);
            System.arraycopy(buttons, 0, device.standardButtons, 0, buttons.length);
            System.arraycopy(axes, 0, device.standardAxes, 0, axes.length);
        }
    }

    void axis(String key, int axisID, float value, float lastValue) {
        DeviceModel device = devices.get(key);
        if (device != null && axisID >= 0 && axisID < device.axes.length) {
            device.axes[axisID] = value;
        }
        note(String.format(Locale.ROOT, "%s axis %d %.3f (was %.3f)", key, axisID, value, lastValue));
    }
}
