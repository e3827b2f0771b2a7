package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The standard layout for every attached controller: a raw
 * {@link GamepadListener} that keeps a {@link StandardGamepad} per device and
 * tells {@link StandardGamepadListener}s about standard events.
 *
 * <pre>{@code
 * StandardGamepads pads = StandardGamepads.register(null); // null: the built-in layouts only
 * NativeGamepad.init();
 * // every frame, on the same thread:
 * pads.update();   // startFrame, detectDevices about once a second, processEvents
 * for (StandardGamepad pad : pads.devices()) {
 *     float x = pad.axis(StandardAxis.LEFT_X);
 *     if (pad.pressedThisFrame(StandardButton.SOUTH)) { ... }
 * }
 * }</pre>
 *
 * <p>Where a device's layout comes from, in this order: a line of the
 * database for its GUID; XInput's fixed layout on Windows; on Linux the codes
 * of drivers that follow the kernel's gamepad layout. Anything else stays
 * raw, reported in {@link #problems()}.
 *
 * <h2>Registered late</h2>
 * As with {@link Gamepads}, when it is registered does not matter: added with
 * {@link #register} or {@link NativeGamepad#addListener} after
 * {@link NativeGamepad#init()}, it takes over, at its first {@link #get},
 * {@link #devices()} or {@link #startFrame()}, the devices that NativeGamepad
 * has announced and the library still lists. Its listeners hear each of them
 * attach there and then, followed by its held buttons and moved axes, as
 * they would have heard them from the library. A registry fed through its
 * listener methods by the application itself takes over nothing.
 *
 * <p>It costs nothing unless registered. Registered, a notification finds its
 * device by a short linear search and walks arrays made at attachment:
 * nothing is allocated per event.
 *
 * <h2>Without a native library</h2>
 * On a platform the jar has no native for, or when the native cannot be
 * loaded, registering does not throw: the registry has no pads,
 * {@link #update()} does nothing, and {@link StickwireLoader#isSupported()}
 * is false, with the loader's error in {@link StickwireLoader#loadError()}.
 *
 * <h2>Listeners</h2>
 * A {@link StandardGamepadListener} that throws does not keep the listeners
 * added after it from hearing the same notification: the first exception is
 * rethrown once all have heard it, the later ones added to it as suppressed.
 *
 * <p>Thread: like {@link Gamepads}, one thread only; nothing is synchronised
 * except adding and removing listeners.
 */
public final class StandardGamepads extends LateRegistry implements GamepadListener {
    private static final StandardGamepadListener[] NO_LISTENERS = new StandardGamepadListener[0];

    private final MappingDatabase database;
    private final DeviceInfo info;
    private final ArrayList<StandardGamepad> attached = new ArrayList<>();
    private final List<StandardGamepad> view = Collections.unmodifiableList(attached);
    private final ArrayList<MappingProblem> problems = new ArrayList<>();
    private final List<MappingProblem> problemView = Collections.unmodifiableList(problems);
    private final Mapper mapper;
    private volatile StandardGamepadListener[] listeners = NO_LISTENERS;

    /**
     * A registry that maps devices with a database; add it with
     * {@link NativeGamepad#addListener}.
     *
     * @param database the mapping lines to use; null for none, only the built-in layouts
     */
    public StandardGamepads(MappingDatabase database) {
        this(database, DeviceInfo.platform());
    }

    StandardGamepads(MappingDatabase database, DeviceInfo info) {
        this.database = database;
        this.info = info;
        this.mapper = new Mapper(info, database, problems);
    }

    /**
     * Creates a registry and adds it as a listener of {@link NativeGamepad}.
     * Never throws for a missing native library: the registry then has no pads.
     *
     * @param database the mapping lines to use; null for none, only the built-in layouts
     * @return the registry
     */
    public static StandardGamepads register(MappingDatabase database) {
        StandardGamepads pads = new StandardGamepads(database);
        NativeGamepad.addListener(pads);
        return pads;
    }

    /**
     * The database devices are mapped with.
     *
     * @return the database; null when there is none
     */
    public MappingDatabase database() {
        return database;
    }

    /**
     * Finds an attached device.
     *
     * @param deviceID the device's identifier
     * @return the attached device with this identifier, or null
     */
    public StandardGamepad get(int deviceID) {
        takeOverIfPending();
        return find(deviceID);
    }

    private StandardGamepad find(int deviceID) {
        for (int i = 0, n = attached.size(); i < n; i++) {
            StandardGamepad pad = attached.get(i);
            if (pad.deviceID() == deviceID) {
                return pad;
            }
        }
        return null;
    }

    /**
     * The attached devices, mapped or not.
     *
     * @return them in the order they arrived: a read-only view that follows later changes
     */
    public List<StandardGamepad> devices() {
        takeOverIfPending();
        return view;
    }

    /**
     * Begins a frame for every attached pad: call it once per frame, right
     * before {@code processEvents}; see {@link StandardGamepad} for the
     * per-frame answers.
     */
    public void startFrame() {
        takeOverIfPending();
        for (int i = 0, n = attached.size(); i < n; i++) {
            attached.get(i).startFrame();
        }
    }

    /**
     * Devices that could not be mapped, and mapping-line elements naming
     * controls a device lacks. The database's own list has the problems of its lines.
     *
     * @return them oldest first: a read-only view that follows later ones
     */
    public List<MappingProblem> problems() {
        return problemView;
    }

    /** Forgets the problems found so far. */
    public void clearProblems() {
        problems.clear();
    }

    /**
     * Adds a listener after those already added; may be called from any thread.
     *
     * @param listener the listener to call from now on
     * @throws NullPointerException if {@code listener} is null
     */
    public synchronized void addListener(StandardGamepadListener listener) {
        listeners = ListenerArrays.with(listeners, listener);
    }

    /**
     * Removes the first registration of {@code listener}; does nothing when it is not registered.
     *
     * @param listener the listener to call no more
     */
    public synchronized void removeListener(StandardGamepadListener listener) {
        listeners = ListenerArrays.without(listeners, listener);
    }

    /**
     * Runs one frame of the library: call it once per frame, on the thread
     * that called {@link NativeGamepad#init()}, in place of the separate calls.
     * It begins the frame of every registered {@link Gamepads} and
     * {@link StandardGamepads} (this one too), then calls
     * {@link NativeGamepad#detectDevices()} when it is due (at the first
     * update and then at most once a second, by the time measured inside this
     * call) and {@link NativeGamepad#processEvents()}, in that order. It starts
     * no thread and no timer. Without a native library (see {@link StickwireLoader#isSupported()}) it does nothing.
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
     * Whether any controller is attached, mapped or not, for a game that needs one.
     *
     * @return true when {@link #devices()} is not empty; false without a native library
     */
    public boolean anyAttached() {
        return !devices().isEmpty();
    }

    @Override
    public void deviceAttached(int deviceID, int numButtons, int numAxes) {
        deviceRemoved(deviceID); // identifiers are never reused: a repeat replaces the stale entry
        String name = info.name(deviceID);
        if (name == null) {
            name = "";
        }
        String guid = GamepadGuid.of(info.bus(deviceID), info.vendor(deviceID), info.product(deviceID),
                info.version(deviceID), name);
        Mapping mapping;
        try {
            mapping = mapper.map(deviceID, Math.max(numButtons, 0), Math.max(numAxes, 0), guid, name);
        } catch (RuntimeException e) {
            // A device must never stop the delivery; it stays raw instead.
            problems.add(new MappingProblem(MappingProblem.Kind.UNKNOWN_DEVICE, "device " + deviceID + " \"" + name
                    + "\" (" + guid + "): mapping it failed (" + e + "); it stays raw"));
            mapping = null;
        }
        StandardGamepad pad = new StandardGamepad(deviceID, name, new GamepadIdentity(guid, freeIndex(guid)),
                mapping, this);
        attached.add(pad);
        Throwable failure = null;
        for (StandardGamepadListener listener : listeners) {
            try {
                listener.deviceAttached(pad);
            } catch (Throwable t) {
                failure = ListenerArrays.firstFailure(failure, t);
            }
        }
        ListenerArrays.rethrow(failure);
    }

    @Override
    public void deviceRemoved(int deviceID) {
        for (int i = 0, n = attached.size(); i < n; i++) {
            StandardGamepad pad = attached.get(i);
            if (pad.deviceID() == deviceID) {
                attached.remove(i);
                pad.detach();
                Throwable failure = null;
                for (StandardGamepadListener listener : listeners) {
                    try {
                        listener.deviceRemoved(pad);
                    } catch (Throwable t) {
                        failure = ListenerArrays.firstFailure(failure, t);
                    }
                }
                ListenerArrays.rethrow(failure);
                return;
            }
        }
    }

    @Override
    public void buttonDown(int deviceID, int buttonID) {
        StandardGamepad pad = find(deviceID);
        if (pad != null) {
            pad.rawButton(buttonID, true);
        }
    }

    @Override
    public void buttonUp(int deviceID, int buttonID) {
        StandardGamepad pad = find(deviceID);
        if (pad != null) {
            pad.rawButton(buttonID, false);
        }
    }

    @Override
    public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
        StandardGamepad pad = find(deviceID);
        if (pad != null) {
            pad.rawAxis(axisID, value);
        }
    }

    /**
     * Makes this registry list what {@code seen} lists. A device it lacks is
     * attached and given its held buttons and moved axes, in button then axis
     * order, as the library reports a device's state right after its
     * attachment; pads already here stay as they are.
     */
    @Override
    void takeOver(Gamepads seen) {
        for (int i = attached.size() - 1; i >= 0; i--) {
            if (seen.get(attached.get(i).deviceID()) == null) {
                deviceRemoved(attached.get(i).deviceID());
            }
        }
        for (GamepadState source : seen.devices()) {
            int deviceID = source.deviceID();
            if (find(deviceID) != null) {
                continue;
            }
            deviceAttached(deviceID, source.numButtons(), source.numAxes());
            for (int b = 0, n = source.numButtons(); b < n; b++) {
                if (source.isPressed(b)) {
                    buttonDown(deviceID, b);
                }
            }
            for (int a = 0, n = source.numAxes(); a < n; a++) {
                if (source.axis(a) != 0f) {
                    axisMoved(deviceID, a, source.axis(a), 0f);
                }
            }
        }
    }

    // The lowest position no attached pad of this GUID holds, so that a
    // re-plugged pad gets back the place it left.
    private int freeIndex(String guid) {
        for (int index = 0; ; index++) {
            boolean taken = false;
            for (int i = 0, n = attached.size(); i < n && !taken; i++) {
                GamepadIdentity other = attached.get(i).identity();
                taken = other.index() == index && other.guid().equals(guid);
            }
            if (!taken) {
                return index;
            }
        }
    }

    void buttonChanged(StandardGamepad pad, StandardButton button, boolean down) {
        Throwable failure = null;
        for (StandardGamepadListener listener : listeners) {
            try {
                if (down) {
                    listener.buttonDown(pad, button);
                } else {
                    listener.buttonUp(pad, button);
                }
            } catch (Throwable t) {
                failure = ListenerArrays.firstFailure(failure, t);
            }
        }
        ListenerArrays.rethrow(failure);
    }

    void axisChanged(StandardGamepad pad, StandardAxis axis, float value, float lastValue) {
        Throwable failure = null;
        for (StandardGamepadListener listener : listeners) {
            try {
                listener.axisMoved(pad, axis, value, lastValue);
            } catch (Throwable t) {
                failure = ListenerArrays.firstFailure(failure, t);
            }
        }
        ListenerArrays.rethrow(failure);
    }
}
