package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;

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
 * <p>Where a device's layout comes from, in this order: a mapping line for
 * its GUID; XInput's fixed layout on Windows; on Linux the codes of drivers
 * that follow the kernel's gamepad layout. Anything else stays raw, reported
 * in {@link #problems()}. The mapping lines are, from the bottom up, the table
 * shipped in the jar for the common pads, the application's
 * {@link MappingDatabase}, and the lines that the environment variables
 * {@code SDL_GAMECONTROLLERCONFIG_FILE} (a file) and
 * {@code SDL_GAMECONTROLLERCONFIG} (lines), which launchers set for games,
 * named when the registry was made: a line for a GUID replaces the ones
 * below it.
 *
 * <h2>Registered late</h2>
 * As with {@link Gamepads}, when it is registered does not matter: added with
 * {@link #register} or {@link NativeGamepad#addListener} after
 * {@link NativeGamepad#init()}, it takes over, at its first {@link #get},
 * {@link #devices()} or {@link #startFrame()}, the devices that NativeGamepad
 * has announced and the library still lists. Its listeners hear each of them
 * attach there and then, as they would have heard it from the library
 * (the contract in {@code api/Gamepad.h}). A registry fed through its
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
    private final MappingDatabase environment;
    private final DeviceInfo info;
    private final float[] deadZones = StandardGamepad.defaultDeadZones();
    private final ArrayList<StandardGamepad> attached = new ArrayList<>();
    private final List<StandardGamepad> view = Collections.unmodifiableList(attached);
    private final ArrayList<MappingProblem> problems = new ArrayList<>();
    private final List<MappingProblem> problemView = Collections.unmodifiableList(problems);
    private final Mapper mapper;
    private volatile StandardGamepadListener[] listeners = NO_LISTENERS;

    /**
     * A registry that maps devices with the shipped table, the application's
     * lines on top and the environment's lines on top of those; add it with
     * {@link NativeGamepad#addListener}. The environment variables are read
     * here; problems of their lines are in {@link #problems()}.
     *
     * @param database the application's mapping lines; null for none
     */
    public StandardGamepads(MappingDatabase database) {
        this(database, DeviceInfo.platform(), MappingTables.shipped(), System.getenv());
    }

    /** Without the shipped table and the environment: only {@code database} and the built-in layouts. */
    StandardGamepads(MappingDatabase database, DeviceInfo info) {
        this(database, info, null, Collections.<String, String>emptyMap());
    }

    StandardGamepads(MappingDatabase database, DeviceInfo info, MappingDatabase shipped,
            Map<String, String> environmentVariables) {
        this.database = database;
        this.info = info;
        this.environment = MappingTables.environment(environmentVariables, problems);
        problems.addAll(environment.problems());
        // Lines replace those below them; the fallback for another version is
        // the line added first: the shipped ones, then the environment's
        // (read at start), then the application's.
        List<MappingDatabase> byPriority = new ArrayList<>(3);
        List<MappingDatabase> byAge = new ArrayList<>(3);
        if (environment.size() > 0) {
            byPriority.add(environment);
        }
        if (database != null) {
            byPriority.add(database);
        }
        if (shipped != null) {
            byPriority.add(shipped);
            byAge.add(shipped);
        }
        if (environment.size() > 0) {
            byAge.add(environment);
        }
        if (database != null) {
            byAge.add(database);
        }
        this.mapper = new Mapper(info, byPriority, byAge, problems);
    }

    /**
     * Creates a registry and adds it as a listener of {@link NativeGamepad}.
     * Never throws for a missing native library: the registry then has no pads.
     *
     * @param database the application's mapping lines; null for none (the
     *     shipped table and the environment's lines still apply)
     * @return the registry
     */
    public static StandardGamepads register(MappingDatabase database) {
        StandardGamepads pads = new StandardGamepads(database);
        NativeGamepad.addListener(pads);
        return pads;
    }

    /**
     * Creates a registry with no lines of the application's own: the shipped
     * table and the environment's lines; adds it as a listener of
     * {@link NativeGamepad}.
     *
     * @return the registry
     */
    public static StandardGamepads register() {
        return register(null);
    }

    /**
     * The application's database that devices are mapped with.
     *
     * @return the database; null when there is none
     */
    public MappingDatabase database() {
        return database;
    }

    /**
     * The lines that {@code SDL_GAMECONTROLLERCONFIG_FILE} and
     * {@code SDL_GAMECONTROLLERCONFIG} named when this registry was made.
     *
     * @return them; empty when the variables are not set
     */
    public MappingDatabase environmentMappings() {
        return environment;
    }

    /**
     * Sets a dead zone for every pad, attached now or later; see
     * {@link StandardGamepad#setDeadZone}.
     *
     * @param axis a stick axis for its stick's radial dead zone, a trigger for its threshold
     * @param deadZone the dead zone as a fraction of full deflection, in [0, 1)
     * @throws IllegalArgumentException if {@code deadZone} is outside [0, 1)
     */
    public void setDeadZone(StandardAxis axis, float deadZone) {
        StandardGamepad.checkDeadZone(deadZone);
        deadZones[axis.ordinal()] = deadZone;
        if (!axis.isTrigger()) {
            deadZones[axis.ordinal() ^ 1] = deadZone;
        }
        for (int i = 0, n = attached.size(); i < n; i++) {
            attached.get(i).setDeadZone(axis, deadZone);
        }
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
        pad.setDeadZones(deadZones);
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
     * attached and given the state {@code seen} holds for it, in the order the
     * library's contract sets ({@code api/Gamepad.h}); pads already here stay
     * as they are.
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
