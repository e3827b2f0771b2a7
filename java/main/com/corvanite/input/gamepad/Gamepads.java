package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * A listener that keeps a {@link GamepadState} for every attached controller,
 * so that an application can poll the controls once per frame:
 *
 * <pre>{@code
 * Gamepads gamepads = Gamepads.register();   // before init: Windows announces pads in init
 * NativeGamepad.init();
 * // every frame, on the same thread:
 * NativeGamepad.processEvents();
 * for (GamepadState pad : gamepads.devices()) {
 *     if (pad.isPressed(0)) { ... }
 * }
 * }</pre>
 *
 * <p>Thread: like {@link NativeGamepad}, one thread only. The registry and its
 * states change inside the native calls of the thread that drives the library
 * and must be read on that thread; nothing here is synchronised.
 *
 * <p>Updates allocate nothing: a notification finds its device by a short
 * linear search (there are only a few controllers) and writes into arrays made
 * at attachment. Notifications for a device that was attached before this
 * registry was registered are ignored, as are indexes the device does not have.
 */
public final class Gamepads implements GamepadListener {
    private final ArrayList<GamepadState> attached = new ArrayList<>();
    private final List<GamepadState> view = Collections.unmodifiableList(attached);

    /** An empty registry; add it with {@link NativeGamepad#addListener} (or use {@link #register()}). */
    public Gamepads() {}

    /** Creates a registry and adds it as a listener of {@link NativeGamepad}. */
    public static Gamepads register() {
        Gamepads gamepads = new Gamepads();
        NativeGamepad.addListener(gamepads);
        return gamepads;
    }

    /** The state of the attached device with this identifier, or null when none is attached. */
    public GamepadState get(int deviceID) {
        for (int i = 0, n = attached.size(); i < n; i++) {
            GamepadState state = attached.get(i);
            if (state.deviceID() == deviceID) {
                return state;
            }
        }
        return null;
    }

    /** The attached devices in the order they arrived: a read-only view that follows later changes. */
    public List<GamepadState> devices() {
        return view;
    }

    @Override
    public void deviceAttached(int deviceID, int numButtons, int numAxes) {
        // Identifiers are never reused; a repeated one replaces the stale entry.
        deviceRemoved(deviceID);
        attached.add(new GamepadState(deviceID, Math.max(numButtons, 0), Math.max(numAxes, 0)));
    }

    @Override
    public void deviceRemoved(int deviceID) {
        for (int i = 0, n = attached.size(); i < n; i++) {
            GamepadState state = attached.get(i);
            if (state.deviceID() == deviceID) {
                attached.remove(i);
                state.detach();
                return;
            }
        }
    }

    @Override
    public void buttonDown(int deviceID, int buttonID) {
        GamepadState state = get(deviceID);
        if (state != null) {
            state.setButton(buttonID, true);
        }
    }

    @Override
    public void buttonUp(int deviceID, int buttonID) {
        GamepadState state = get(deviceID);
        if (state != null) {
            state.setButton(buttonID, false);
        }
    }

    @Override
    public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        GamepadState state = get(deviceID);
        if (state != null) {
            state.setAxis(axisID, value);
        }
    }
}
