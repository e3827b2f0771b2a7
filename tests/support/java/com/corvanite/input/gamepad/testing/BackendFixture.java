package com.corvanite.input.gamepad.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.corvanite.input.gamepad.NativeGamepad;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;

/**
 * The fixture of every backend's JVM suites: the library under test loaded
 * once, each case started stopped over a platform with nothing plugged in and
 * with a {@link EventRecorder} listening, and stopped again afterwards, when
 * the platform must show that the library left nothing behind.
 */
public abstract class BackendFixture {
    protected final EventRecorder recorder = new EventRecorder();

    @BeforeAll
    static void loadLibrary() {
        TestLibrary.load();
    }

    /** Puts the platform back to nothing plugged in, failing on anything the library left behind. */
    protected abstract void resetPlatform();

    @BeforeEach
    final void startStopped() {
        NativeGamepad.shutdown();
        resetPlatform();
        NativeGamepad.addListener(recorder);
    }

    @AfterEach
    final void stop() {
        NativeGamepad.removeListener(recorder);
        NativeGamepad.shutdown();
        assertEquals(0, NativeGamepad.numDevices(), "numDevices after shutdown");
        resetPlatform();
    }
}
