package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.function.IntPredicate;

/**
 * A listener that keeps a {@link GamepadState} for every attached controller,
 * so that an application can poll the controls once per frame:
 *
 * <pre>{@code
 * Gamepads gamepads = Gamepads.register();
 * NativeGamepad.init();
 * // every frame, on the same thread:
 * gamepads.update();   // startFrame, detectDevices about once a second, processEvents
 * for (GamepadState pad : gamepads.devices()) {
 *     if (pad.pressedThisFrame(0)) { ... }   // went down in this frame
 *     if (pad.isPressed(1)) { ... }          // is held now
 * }
 * }</pre>
 *
 * <h2>Registered late</h2>
 * When it is registered does not matter: a registry added with
 * {@link #register()} or {@link NativeGamepad#addListener} after
 * {@link NativeGamepad#init()} takes over, at its first {@link #get},
 * {@link #devices()} or {@link #startFrame()}, the devices that NativeGamepad
 * has announced and the library still lists, with their held buttons and axis
 * values. Controllers plugged in before {@code init} (announced inside
 * {@code init} on Windows and Linux, by the first {@code detectDevices} on
 * macOS) are
 * therefore never missed. That first read asks the library which devices it
 * lists, so like every read it belongs on the thread that drives the library.
 * A registry fed through its listener methods by the application itself
 * takes over nothing.
 *
 * <p>{@link NativeGamepad#shutdown()} announces no removals: a registry that
 * lives through it still lists the devices of before, marked attached, so an
 * application that restarts the library makes a new registry. A registry
 * added after the shutdown does not take those over.
 *
 * <h2>Frames</h2>
 * {@link #startFrame()} marks where a frame begins: {@link GamepadState#pressedThisFrame}
 * and {@link GamepadState#releasedThisFrame} report the presses and releases
 * that arrived since then. Call it once per frame, right before
 * {@code processEvents}; without it those two report everything since the
 * device arrived.
 *
 * <p>Thread: like {@link NativeGamepad}, one thread only. The registry and its
 * states change inside the native calls of the thread that drives the library
 * and must be read on that thread; nothing here is synchronised.
 *
 * <p>Updates allocate nothing: a notification finds its device by a short
 * linear search (there are only a few controllers) and writes into arrays made
 * at attachment. Notifications for unknown devices and indexes a device does
 * not have are ignored.
 */
public final class Gamepads extends LateRegistry implements GamepadListener {
    private final ArrayList<GamepadState> attached = new ArrayList<>();
    private final List<GamepadState> view = Collections.unmodifiableList(attached);

    /** An empty registry; add it with {@link NativeGamepad#addListener} (or use {@link #register()}). */
    public Gamepads() {}

    /**
     * Creates a registry and adds it as a listener of {@link NativeGamepad}.
     *
     * @return the new registry, which knows the devices attached already
     */
    public static Gamepads register() {
        Gamepads gamepads = new Gamepads();
        NativeGamepad.addListener(gamepads);
        return gamepads;
    }

    /**
     * The state of the attached device with this identifier.
     *
     * @param deviceID the identifier the listener methods carry
     * @return its state, or null when no device of that identifier is attached
     */
    public GamepadState get(int deviceID) {
        takeOverIfPending();
        return find(deviceID);
    }

    /**
     * The attached devices in the order they arrived.
     *
     * @return a read-only view that follows later changes
     */
    public List<GamepadState> devices() {
        takeOverIfPending();
        return view;
    }

    /**
     * Begins a frame: {@link GamepadState#pressedThisFrame} and
     * {@link GamepadState#releasedThisFrame} forget what came before. Held
     * buttons and axis values are unchanged.
     */
    public void startFrame() {
        takeOverIfPending();
        for (int i = 0, n = attached.size(); i < n; i++) {
            attached.get(i).startFrame();
        }
    }

    /**
     * Runs one frame of the library: call it once per frame, on the thread
     * that called {@link NativeGamepad#init()}, in place of the separate calls.
     * It begins the frame of every registered {@link Gamepads} and
     * {@link StandardGamepads} (this one too), then calls
     * {@link NativeGamepad#detectDevices()} when it is due (at the first
     * update and then at most once a second, by the time measured inside this
     * call) and {@link NativeGamepad#processEvents()}, in that order. It starts
     * no thread and no timer. Without a native library it does nothing.
     * A listener's exception propagates as from the native call that made it.
     */
    public void update() {
        update(System.nanoTime());
    }

    /** {@link #update()} at the time {@code now}, in {@link System#nanoTime()} units. */
    void update(long now) {
        FrameLoop.update(this, now);
    }

    @Override
    void beginFrame() {
        startFrame();
    }

    /**
     * Whether any controller is attached, for a game that needs one.
     *
     * @return true when {@link #devices()} is not empty
     */
    public boolean anyAttached() {
        return !devices().isEmpty();
    }

    @Override
    public void deviceAttached(int deviceID, int numButtons, int numAxes) {
        // Identifiers are never reused; a repeated one replaces the stale entry.
        remove(deviceID);
        attached.add(new GamepadState(deviceID, Math.max(numButtons, 0), Math.max(numAxes, 0)));
    }

    @Override
    public void deviceRemoved(int deviceID) {
        remove(deviceID);
    }

    @Override
    public void buttonDown(int deviceID, int buttonID) {
        GamepadState state = find(deviceID);
        if (state != null) {
            state.setButton(buttonID, true);
        }
    }

    @Override
    public void buttonUp(int deviceID, int buttonID) {
        GamepadState state = find(deviceID);
        if (state != null) {
            state.setButton(buttonID, false);
        }
    }

    @Override
    public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        GamepadState state = find(deviceID);
        if (state != null) {
            state.setAxis(axisID, value);
        }
    }

    /** Drops every device that {@code listed} refuses. */
    void keepOnly(IntPredicate listed) {
        for (int i = attached.size() - 1; i >= 0; i--) {
            if (!listed.test(attached.get(i).deviceID())) {
                attached.remove(i).detach();
            }
        }
    }

    /** Drops the oldest devices until at most {@code count} are left: those a shutdown forgot. */
    void keepNewest(int count) {
        while (attached.size() > Math.max(count, 0)) {
            int oldest = 0;
            for (int i = 1, n = attached.size(); i < n; i++) {
                if (Integer.compareUnsigned(attached.get(i).deviceID(), attached.get(oldest).deviceID()) < 0) {
                    oldest = i;
                }
            }
            attached.remove(oldest).detach();
        }
    }

    /** Makes this registry list what {@code seen} lists; states already held stay the same objects. */
    @Override
    void takeOver(Gamepads seen) {
        for (int i = attached.size() - 1; i >= 0; i--) {
            if (seen.find(attached.get(i).deviceID()) == null) {
                attached.remove(i).detach();
            }
        }
        for (GamepadState source : seen.attached) {
            GamepadState state = find(source.deviceID());
            if (state == null || state.numButtons() != source.numButtons() || state.numAxes() != source.numAxes()) {
                remove(source.deviceID());
                state = new GamepadState(source.deviceID(), source.numButtons(), source.numAxes());
                attached.add(state);
            }
            state.copyControls(source);
        }
    }

    private GamepadState find(int deviceID) {
        for (int i = 0, n = attached.size(); i < n; i++) {
            GamepadState state = attached.get(i);
            if (state.deviceID() == deviceID) {
                return state;
            }
        }
        return null;
    }

    private void remove(int deviceID) {
        for (int i = 0, n = attached.size(); i < n; i++) {
            GamepadState state = attached.get(i);
            if (state.deviceID() == deviceID) {
                attached.remove(i);
                state.detach();
                return;
            }
        }
    }
}
