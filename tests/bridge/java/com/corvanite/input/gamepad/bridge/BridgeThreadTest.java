package com.corvanite.input.gamepad.bridge;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.Test;

/**
 * The thread rule in a real JVM, through an application's own NativeGamepad
 * that checks nothing in Java, so whatever is refused is refused by the
 * library. Each case loads a fresh copy of the library in a class loader of
 * its own, with that class and XInputScript.
 */
class BridgeThreadTest {
    private static final String PACKAGE = "com.corvanite.input.gamepad.";
    private static final String RULE = "all NativeGamepad calls must come from the thread that called init";
    private static final String[] NATIVES = {
        "init", "shutdown", "numDevices", "detectDevices", "processEvents",
    };
    private static final int BUTTON_A = 0x1000;

    /** A fresh copy of the library, loaded with the application's own NativeGamepad. */
    private static final class Library implements AutoCloseable {
        final URLClassLoader loader;
        final Class<?> gamepad;
        final Class<?> script;

        Library() throws Exception {
            URL[] jars = { jar("stickwire.bridge.loaderJar"), jar("stickwire.bridge.plainJar") };
            loader = new URLClassLoader(jars, ClassLoader.getPlatformClassLoader());
            Class.forName(PACKAGE + "isolated.Loader", true, loader).getMethod("load", String.class)
                    .invoke(null, freshCopy());
            gamepad = Class.forName(PACKAGE + "NativeGamepad", true, loader);
            script = Class.forName(PACKAGE + "testing.XInputScript", true, loader);
            script.getMethod("reset").invoke(null);
        }

        /** Calls a static method without arguments; what it threw comes out unwrapped. */
        Object call(String name) throws Exception {
            return invoke(gamepad.getMethod(name));
        }

        void script(String name, int userIndex, Object... more) throws Exception {
            Class<?>[] types = new Class<?>[1 + more.length];
            Object[] args = new Object[1 + more.length];
            types[0] = int.class;
            args[0] = userIndex;
            for (int i = 0; i < more.length; i++) {
                types[i + 1] = int.class;
                args[i + 1] = more[i];
            }
            invoke(script.getMethod(name, types), args);
        }

        @SuppressWarnings("unchecked")
        List<String> takeEvents() throws Exception {
            return (List<String>) call("takeEvents");
        }

        @Override
        public void close() throws Exception {
            loader.close();
        }
    }

    private static Object invoke(Method method, Object... args) throws Exception {
        try {
            return method.invoke(null, args);
        } catch (InvocationTargetException e) {
            if (e.getCause() instanceof Exception) {
                throw (Exception) e.getCause();
            }
            throw e;
        }
    }

    private static URL jar(String property) throws Exception {
        String path = System.getProperty(property);
        assertNotNull(path, "system property " + property);
        return Path.of(path).toUri().toURL();
    }

    private static String freshCopy() throws Exception {
        Path copy = Files.createTempFile("stickwire-threads-", ".so");
        copy.toFile().deleteOnExit();
        Path library = Path.of(System.getProperty("stickwire.library"));
        Files.copy(library, copy, StandardCopyOption.REPLACE_EXISTING);
        return copy.toString();
    }

    interface Call {
        void run() throws Exception;
    }

    /** Runs the call on a new thread named "second" and returns what it threw, or null. */
    private static Throwable onSecondThread(Call call) throws InterruptedException {
        AtomicReference<Throwable> thrown = new AtomicReference<>();
        Thread thread = new Thread(() -> {
            try {
                call.run();
            } catch (Throwable t) {
                thrown.set(t);
            }
        }, "second");
        thread.start();
        thread.join();
        return thrown.get();
    }

    private static void assertRefused(String nativeName, Throwable thrown) {
        assertTrue(thrown instanceof IllegalStateException,
                nativeName + ": expected IllegalStateException, got " + thrown);
        String message = thrown.getMessage();
        assertTrue(message.contains("NativeGamepad." + nativeName + " ") && message.contains(RULE),
                nativeName + ": the message names the call and the rule: " + message);
    }

    /** Runs the call on the executor's one thread; what it threw comes out unwrapped. */
    private static Object onWorker(ExecutorService worker, Callable<Object> call) throws Exception {
        try {
            return worker.submit(call).get();
        } catch (ExecutionException e) {
            throw (Exception) e.getCause();
        }
    }

    @Test
    void everyNativeFromASecondThreadThrowsThereAndChangesNothing() throws Exception {
        try (Library library = new Library()) {
            library.script("connect", 0);
            String main = Thread.currentThread().getName();
            library.call("init");
            assertEquals(List.of("attach 0 14 6 on " + main), library.takeEvents());
            library.script("setButtons", 0, BUTTON_A);
            library.script("connect", 1);

            for (String name : NATIVES) {
                assertRefused(name, onSecondThread(() -> library.call(name)));
            }

            assertEquals(List.of(), library.takeEvents(), "no notification from a refused call");
            assertEquals(1, library.call("numDevices"));
            library.call("processEvents");
            library.call("detectDevices");
            assertEquals(List.of("down 0 10 on " + main, "attach 1 14 6 on " + main), library.takeEvents());
            library.call("shutdown");
            assertEquals(0, library.call("numDevices"));
        }
    }

    @Test
    void beforeInitAnyThreadMayCallAndTheThreadThatCallsInitOwnsTheLibraryUntilShutdown() throws Exception {
        ExecutorService worker = Executors.newSingleThreadExecutor(call -> new Thread(call, "worker"));
        try (Library library = new Library()) {
            library.script("connect", 0);
            for (String name : new String[] { "shutdown", "numDevices", "detectDevices", "processEvents" }) {
                assertNull(onSecondThread(() -> library.call(name)), name + " before init");
            }
            assertEquals(List.of(), library.takeEvents());

            onWorker(worker, () -> library.call("init"));
            assertEquals(List.of("attach 0 14 6 on worker"), library.takeEvents());
            for (String name : NATIVES) {
                Throwable thrown = null;
                try {
                    library.call(name);
                } catch (Exception e) {
                    thrown = e;
                }
                assertRefused(name, thrown);
            }
            library.script("setButtons", 0, BUTTON_A);
            onWorker(worker, () -> library.call("processEvents"));
            assertEquals(1, onWorker(worker, () -> library.call("numDevices")));
            onWorker(worker, () -> library.call("shutdown"));
            assertEquals(List.of("down 0 10 on worker"), library.takeEvents());
            library.script("setButtons", 0, 0);

            library.call("init");
            String main = Thread.currentThread().getName();
            assertEquals(List.of("attach 1 14 6 on " + main), library.takeEvents());
            library.call("shutdown");
        } finally {
            worker.shutdown();
        }
    }
}
