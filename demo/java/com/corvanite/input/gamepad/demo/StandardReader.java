package com.corvanite.input.gamepad.demo;

import java.util.List;

/** One library's standard view of its pads, read for the monitor after every frame. */
interface StandardReader {
    /**
     * Copies a pad's standard state into {@code buttons} and {@code axes}
     * (indexed like StandardButton and StandardAxis), which buttons it has
     * into {@code present}, and says where its mapping came from; null when
     * the pad is unmapped or not attached.
     */
    String read(int deviceID, boolean[] buttons, boolean[] present, float[] axes);

    /** The mapping problems found since the last call, as sentences. */
    List<String> takeProblems();
}
