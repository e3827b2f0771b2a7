package com.corvanite.input.gamepad.demo;

/** Where the monitor's events come from; driven on the Swing event thread, one frame at a time. */
interface Source extends AutoCloseable {
    /** What the window title and the first log line call this source. */
    String description();

    /** One frame: processEvents every frame, detectDevices about once a second. */
    void frame(int frame);

    /** True when the source has nothing more to show after this frame (the scripted session's end). */
    boolean finishedAfter(int frame);

    /** Stops the library. */
    @Override
    void close();
}
