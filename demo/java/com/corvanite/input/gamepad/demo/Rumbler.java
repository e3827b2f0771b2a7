package com.corvanite.input.gamepad.demo;

/** One library's rumble, asked by device identifier on the thread that drives it (the Swing event thread). */
interface Rumbler {
    /** What the monitor's Rumble button does: both motors at 0.6 for half a second. */
    float INTENSITY = 0.6f;
    int MILLIS = 500;

    boolean canRumble(int deviceID);

    void rumble(int deviceID);
}
