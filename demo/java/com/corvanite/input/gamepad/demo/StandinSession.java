package com.corvanite.input.gamepad.demo;

import com.corvanite.input.gamepad.GamepadListener;
import java.lang.reflect.InvocationHandler;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * One stand-in library with its own copy of NativeGamepad and of its script
 * class, in a class loader of its own. Both stand-in libraries define the JNI
 * natives of NativeGamepad, and natives bind only to libraries loaded by their
 * class's loader, so each library needs its own loader.
 *
 * <p>Nothing but JDK types crosses the loader boundary: the natives and the
 * script are called by reflection, and the session's notifications reach the
 * monitor's listener through a {@link Proxy} of the session's own
 * GamepadListener interface.
 */
final class StandinSession implements AutoCloseable, StandardReader, Rumbler {
    private static final String API_PACKAGE = "com.corvanite.input.gamepad.";

    private final URLClassLoader loader;
    private final Class<?> nativeGamepad;
    private final Class<?> script;
    private final Map<String, Method> methods = new HashMap<>();
    private Method hasButton;
    // The session's StandardGamepads and its enums' constants, once registered.
    private Object pads;
    private Object[] buttons;
    private Object[] axes;

    /**
     * Loads {@code library} for a fresh loader over {@code classPath} (the API
     * classes, the script class and the monitor's own jar for the hook) and
     * sends its notifications to {@code listener}.
     */
    StandinSession(Path library, List<Path> classPath, String scriptClass, GamepadListener listener) {
        URL[] urls = new URL[classPath.size()];
        for (int i = 0; i < urls.length; i++) {
            try {
                urls[i] = classPath.get(i).toUri().toURL();
            } catch (MalformedURLException e) {
                throw new IllegalArgumentException(classPath.get(i).toString(), e);
            }
        }
        // Parent is the platform loader, so no class of the application leaks in.
        loader = new URLClassLoader(urls, ClassLoader.getPlatformClassLoader());
        try {
            Class<?> hook = Class.forName(LibraryHook.class.getName(), true, loader);
            hook.getMethod("load", String.class).invoke(null, library.toAbsolutePath().toString());
            nativeGamepad = Class.forName(API_PACKAGE + "NativeGamepad", true, loader);
            Class<?> listenerType = Class.forName(API_PACKAGE + "GamepadListener", false, loader);
            Object forwarder = Proxy.newProxyInstance(loader, new Class<?>[] {listenerType}, forwardingTo(listener));
            nativeGamepad.getMethod("addListener", listenerType).invoke(null, forwarder);
            script = Class.forName(scriptClass, true, loader);
        } catch (ReflectiveOperationException e) {
            throw failure("cannot set up the stand-in session for " + library, e);
        }
    }

    /** Calls the same-named method of the monitor's listener for every listener method of the session. */
    private static InvocationHandler forwardingTo(GamepadListener listener) {
        Map<String, Method> targets = new HashMap<>();
        for (Method method : GamepadListener.class.getMethods()) {
            targets.put(method.getName(), method);
        }
        return (proxy, method, args) -> {
            Method target = targets.get(method.getName());
            if (target == null || method.getDeclaringClass() == Object.class) {
                return objectMethod(proxy, method, args);
            }
            try {
                return target.invoke(listener, args);
            } catch (InvocationTargetException e) {
                throw e.getCause();
            }
        };
    }

    private static Object objectMethod(Object proxy, Method method, Object[] args) {
        switch (method.getName()) {
            case "equals":
                return proxy == args[0];
            case "hashCode":
                return System.identityHashCode(proxy);
            default:
                return "forwarder to the monitor";
        }
    }

    /**
     * Registers the session's own StandardGamepads, with a database of the
     * mapping lines in {@code mappings} (none when null); call it before {@link #init()}.
     */
    void registerStandard(Path mappings) {
        try {
            Object database = Class.forName(API_PACKAGE + "MappingDatabase", true, loader)
                    .getConstructor().newInstance();
            if (mappings != null) {
                database.getClass().getMethod("load", Path.class).invoke(database, mappings);
            }
            Class<?> registry = Class.forName(API_PACKAGE + "StandardGamepads", true, loader);
            pads = registry.getMethod("register", database.getClass()).invoke(null, database);
            buttons = Class.forName(API_PACKAGE + "StandardButton", true, loader).getEnumConstants();
            axes = Class.forName(API_PACKAGE + "StandardAxis", true, loader).getEnumConstants();
        } catch (ReflectiveOperationException e) {
            throw failure("cannot register the standard layout", e);
        }
    }

    @Override
    public String read(int deviceID, boolean[] pressed, boolean[] present, float[] values) {
        Object pad = pads == null ? null : invoke(pads, "get", deviceID);
        if (pad == null || !(Boolean) invoke(pad, "isMapped")) {
            return null;
        }
        for (int i = 0; i < buttons.length; i++) {
            pressed[i] = (Boolean) invoke(pad, "isPressed", buttons[i]);
            present[i] = has(pad, buttons[i]);
        }
        for (int i = 0; i < axes.length; i++) {
            values[i] = (Float) invoke(pad, "axis", axes[i]);
        }
        return (String) invoke(pad, "mappingSource");
    }

    @Override
    public List<String> takeProblems() {
        List<String> taken = new ArrayList<>();
        if (pads != null) {
            for (Object problem : (List<?>) invoke(pads, "problems")) {
                taken.add((String) invoke(problem, "message"));
            }
            invoke(pads, "clearProblems");
        }
        return taken;
    }

    /** StandardGamepad.has for a button: has is overloaded for axes, so it is looked up by its parameter. */
    private boolean has(Object pad, Object button) {
        try {
            if (hasButton == null) {
                hasButton = pad.getClass().getMethod("has", button.getClass());
            }
            return (Boolean) hasButton.invoke(pad, button);
        } catch (ReflectiveOperationException e) {
            throw failure(pad.getClass().getName() + ".has failed", e);
        }
    }

    /** Calls a public method of an object of the session's classes, by name and argument count. */
    private Object invoke(Object target, String name, Object... args) {
        Method method = method(target.getClass(), name, args.length);
        if (method == null) {
            throw failure(target.getClass().getName() + "." + name + " failed",
                    new NoSuchMethodException(target.getClass().getName() + "." + name));
        }
        try {
            return method.invoke(target, args);
        } catch (ReflectiveOperationException e) {
            throw failure(target.getClass().getName() + "." + name + " failed", e);
        }
    }

    /** The public method of {@code type} with this name and argument count, looked up once; null when none. */
    private Method method(Class<?> type, String name, int argCount) {
        String key = type.getName() + "." + name + "/" + argCount;
        Method method = methods.get(key);
        if (method == null) {
            for (Method candidate : type.getMethods()) {
                if (candidate.getName().equals(name) && candidate.getParameterCount() == argCount) {
                    method = candidate;
                    methods.put(key, method);
                    break;
                }
            }
        }
        return method;
    }

    void init() {
        call(nativeGamepad, "init");
    }

    @Override
    public boolean canRumble(int deviceID) {
        return (Boolean) call(nativeGamepad, "canRumble", deviceID);
    }

    @Override
    public void rumble(int deviceID) {
        call(nativeGamepad, "rumble", deviceID, INTENSITY, INTENSITY, MILLIS);
    }

    void detectDevices() {
        call(nativeGamepad, "detectDevices");
    }

    void processEvents() {
        call(nativeGamepad, "processEvents");
    }

    int numDevices() {
        return (Integer) call(nativeGamepad, "numDevices");
    }

    void shutdown() {
        call(nativeGamepad, "shutdown");
    }

    /** Calls a static method of the script class, by name and argument count. */
    Object script(String name, Object... args) {
        return call(script, name, args);
    }

    private Object call(Class<?> type, String name, Object... args) {
        Method method = method(type, name, args.length);
        if (method == null) {
            throw new IllegalStateException(type.getName() + " has no method " + name + " with "
                    + args.length + " arguments");
        }
        try {
            return method.invoke(null, args);
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof RuntimeException) {
                throw (RuntimeException) cause;
            }
            if (cause instanceof Error) {
                throw (Error) cause;
            }
            throw failure(type.getName() + "." + name + " failed", cause);
        } catch (IllegalAccessException e) {
            throw failure("cannot call " + type.getName() + "." + name, e);
        }
    }

    private static IllegalStateException failure(String message, Throwable cause) {
        return new IllegalStateException(message + ": " + cause, cause);
    }

    /** Lets go of the loader's jar files; the library stays loaded until the loader is collected. */
    @Override
    public void close() {
        try {
            loader.close();
        } catch (java.io.IOException e) {
            // Only the jar files are closed here; nothing is lost.
        }
    }
}
