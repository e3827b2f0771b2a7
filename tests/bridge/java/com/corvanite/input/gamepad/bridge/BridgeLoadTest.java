package com.corvanite.input.gamepad.bridge;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * Loads of the library that must fail because NativeGamepad or one of its
 * callbacks is missing, each in a class loader of its own (under the
 * platform loader, so the application's NativeGamepad is not seen), and a
 * good load afterwards in the same JVM; a load for an application's own
 * NativeGamepad with just the five natives, which must work as ever. Every load uses a copy of the
 * library under a new name, because a loaded library belongs to one class
 * loader.
 */
class BridgeLoadTest {
    private static final String LOADER = "com.corvanite.input.gamepad.isolated.Loader";
    private static final String PACKAGE = "com.corvanite.input.gamepad.";

    private static URL jar(String property) throws Exception {
        String path = System.getProperty(property);
        assertNotNull(path, "system property " + property);
        return Path.of(path).toUri().toURL();
    }

    private static URLClassLoader loaderOf(URL... jars) {
        return new URLClassLoader(jars, ClassLoader.getPlatformClassLoader());
    }

    private static String freshCopy() throws Exception {
        Path copy = Files.createTempFile("stickwire-bridge-", ".so");
        copy.toFile().deleteOnExit();
        Files.copy(Path.of(System.getProperty("stickwire.library")), copy, StandardCopyOption.REPLACE_EXISTING);
        return copy.toString();
    }

    /** Loads a fresh copy from Loader inside {@code loader}; what System.load threw, or null. */
    private static Throwable loadIn(ClassLoader loader) throws Exception {
        Method load = Class.forName(LOADER, true, loader).getMethod("load", String.class);
        try {
            load.invoke(null, freshCopy());
            return null;
        } catch (InvocationTargetException e) {
            return e.getCause();
        }
    }

    private static void assertThrownWith(Class<? extends Throwable> expected, String inMessage, Throwable thrown) {
        assertTrue(expected.isInstance(thrown), "expected " + expected.getName() + ", got " + thrown);
        String message = String.valueOf(thrown.getMessage());
        assertTrue(message.contains(inMessage), "expected a message naming " + inMessage + ", got " + message);
    }

    /** A load with the real classes works, and a controller arrives through the new copy. */
    private static void assertGoodLoadStillWorks() throws Exception {
        try (URLClassLoader loader = loaderOf(jar("stickwire.bridge.loaderJar"), jar("stickwire.bridge.classesJar"))) {
            assertNull(loadIn(loader), "load with the real NativeGamepad");
            Class<?> gamepad = Class.forName(PACKAGE + "NativeGamepad", true, loader);
            Class<?> listenerType = Class.forName(PACKAGE + "GamepadListener", true, loader);
            Class<?> script = Class.forName(PACKAGE + "testing.XInputScript", true, loader);
            List<String> events = new ArrayList<>();
            Object listener = Proxy.newProxyInstance(loader, new Class<?>[] { listenerType }, (proxy, method, args) -> {
                if (method.getDeclaringClass() == Object.class) {
                    return method.getName().equals("equals") ? proxy == args[0]
                            : method.getName().equals("hashCode") ? System.identityHashCode(proxy) : "listener";
                }
                events.add(method.getName() + " " + Arrays.toString(args));
                return null;
            });

            script.getMethod("reset").invoke(null);
            script.getMethod("connect", int.class).invoke(null, 0);
            gamepad.getMethod("addListener", listenerType).invoke(null, listener);
            gamepad.getMethod("init").invoke(null);
            // A fresh copy of the library hands out identifiers from 0.
            assertEquals(List.of("deviceAttached [0, 14, 6]"), events);
            assertEquals(1, gamepad.getMethod("numDevices").invoke(null));
            // The jar's class declares the device natives: the load bound them.
            Method buttonCode = gamepad.getDeclaredMethod("buttonCode", int.class, int.class);
            buttonCode.setAccessible(true);
            assertEquals(0x1000, buttonCode.invoke(null, 0, 10), "button 10 is A's mask");
            gamepad.getMethod("shutdown").invoke(null);
            assertEquals(0, gamepad.getMethod("numDevices").invoke(null));
        }
    }

    @Test
    void anApplicationsOwnNativeGamepadWithTheFiveNativesLoadsAndHearsAPad() throws Exception {
        try (URLClassLoader loader = loaderOf(jar("stickwire.bridge.loaderJar"), jar("stickwire.bridge.plainJar"))) {
            assertNull(loadIn(loader), "load with the application's own NativeGamepad");
            Class<?> gamepad = Class.forName(PACKAGE + "NativeGamepad", true, loader);
            Class<?> script = Class.forName(PACKAGE + "testing.XInputScript", true, loader);
            script.getMethod("reset").invoke(null);
            script.getMethod("connect", int.class).invoke(null, 1);
            gamepad.getMethod("init").invoke(null);
            script.getMethod("setButtons", int.class, int.class).invoke(null, 1, 0x1000);
            gamepad.getMethod("processEvents").invoke(null);
            String thread = " on " + Thread.currentThread().getName();
            assertEquals(List.of("attach 0 14 6" + thread, "down 0 10" + thread),
                    gamepad.getMethod("takeEvents").invoke(null));
            gamepad.getMethod("shutdown").invoke(null);
        }
    }

    @Test
    void withoutNativeGamepadTheLoadFailsWithNoClassDefFoundError() throws Exception {
        try (URLClassLoader loader = loaderOf(jar("stickwire.bridge.loaderJar"))) {
            assertThrownWith(NoClassDefFoundError.class, "com/corvanite/input/gamepad/NativeGamepad", loadIn(loader));
        }
        assertGoodLoadStillWorks();
    }

    @Test
    void withoutAxisMovedCallbackTheLoadFailsWithNoSuchMethodError() throws Exception {
        try (URLClassLoader loader = loaderOf(jar("stickwire.bridge.loaderJar"), jar("stickwire.bridge.variantJar"))) {
            assertThrownWith(NoSuchMethodError.class, "axisMovedCallback", loadIn(loader));
        }
        assertGoodLoadStillWorks();
    }
}
