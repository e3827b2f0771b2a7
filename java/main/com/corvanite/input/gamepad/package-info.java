/**
 * Gamepad input for Java through a small native library: controllers
 * attached and removed, buttons pressed and released, axes moved.
 *
 * <h2>Use</h2>
 * {@link com.corvanite.input.gamepad.NativeGamepad} is the entry: its first
 * use loads the native library for the running platform from the jar (see
 * {@link com.corvanite.input.gamepad.StickwireLoader}). An application either
 * reacts to each notification with a
 * {@link com.corvanite.input.gamepad.GamepadListener}, or polls once per frame
 * through {@link com.corvanite.input.gamepad.Gamepads}, which keeps a
 * {@link com.corvanite.input.gamepad.GamepadState} per controller:
 *
 * <pre>{@code
 * Gamepads gamepads = Gamepads.register();
 * NativeGamepad.init();
 * // every frame, all on this one thread:
 * gamepads.startFrame();
 * NativeGamepad.processEvents();
 * if (frame % 60 == 0) {
 *     NativeGamepad.detectDevices();       // about once a second
 * }
 * for (GamepadState pad : gamepads.devices()) {
 *     if (pad.pressedThisFrame(0)) { ... }
 *     float x = pad.axis(0);
 * }
 * }</pre>
 *
 * <p>One thread makes every native call and receives every notification; see
 * {@link com.corvanite.input.gamepad.NativeGamepad} for the thread rules of
 * each platform and the call rates.
 *
 * <h2>Values per platform</h2>
 * Buttons and axes are numbered by their position on the device, and axis
 * values are what the platform's own interface reports, scaled but not
 * turned around. A game that runs on more than one platform meets these
 * differences:
 *
 * <table>
 * <caption>Axis conventions</caption>
 * <tr><th></th><th>Windows (XInput)</th><th>macOS (HID)</th><th>Linux (evdev)</th></tr>
 * <tr><td>Controls</td><td>14 buttons and 6 axes on every pad: left x, left y,
 *     right x, right y, left trigger, right trigger</td>
 *     <td>what the device describes</td><td>what the device describes</td></tr>
 * <tr><td>Stick x</td><td>right is positive</td><td>right is positive</td><td>right is positive</td></tr>
 * <tr><td>Stick y</td><td>up is positive</td><td>down is positive</td><td>down is positive</td></tr>
 * <tr><td>Stick range</td><td>[-32768/32767, 1]: full deflection left or down
 *     lies slightly below -1</td><td>[-1, 1]</td><td>[-1, 1]</td></tr>
 * <tr><td>Triggers</td><td>[0, 1], resting at 0</td><td>[-1, 1], resting at -1</td>
 *     <td>[-1, 1], resting at -1</td></tr>
 * <tr><td>Hat switch (d-pad)</td><td>four buttons</td><td>two axes of {-1, 0, 1}:
 *     x grows to the right, y downwards</td><td>two axes of {-1, 0, 1}: x grows
 *     to the right, y downwards</td></tr>
 * </table>
 *
 * <p>What a controller holds when it arrives (a HID or evdev trigger resting
 * at -1 too) is reported as the library's contract sets ({@code api/Gamepad.h}),
 * so a {@code GamepadState} shows the real values from the first frame.
 */
package com.corvanite.input.gamepad;
