package com.corvanite.input.gamepad.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;
import com.corvanite.input.gamepad.StandardGamepad;
import java.util.EnumSet;
import java.util.Set;

/**
 * One Xbox-style pad scripted through the same steps on every backend and
 * read through the standard layout: each backend's test only says how its
 * platform reports a state, and every backend must then read the same.
 */
public final class XboxStyleScenario {
    /** wButtons masks of XInput, the vocabulary of the states. */
    public static final int DPAD_UP = 0x0001, DPAD_DOWN = 0x0002, DPAD_LEFT = 0x0004, DPAD_RIGHT = 0x0008;
    public static final int START = 0x0010, BACK = 0x0020, LEFT_THUMB = 0x0040, RIGHT_THUMB = 0x0080;
    public static final int LEFT_SHOULDER = 0x0100, RIGHT_SHOULDER = 0x0200;
    public static final int A = 0x1000, B = 0x2000, X = 0x4000, Y = 0x8000;

    /** A pad's controls as XInput has them: sticks in [-32768, 32767] with y up, triggers in [0, 255]. */
    public static final class State {
        public final int buttons;
        public final int leftX, leftY, rightX, rightY;
        public final int leftTrigger, rightTrigger;

        State(int buttons, int leftX, int leftY, int rightX, int rightY, int leftTrigger, int rightTrigger) {
            this.buttons = buttons;
            this.leftX = leftX;
            this.leftY = leftY;
            this.rightX = rightX;
            this.rightY = rightY;
            this.leftTrigger = leftTrigger;
            this.rightTrigger = rightTrigger;
        }

        public boolean has(int mask) {
            return (buttons & mask) != 0;
        }
    }

    /** A backend's script of the pad. */
    public interface Pad {
        /** Makes the pad report this state, and the library deliver it to Java. */
        void show(State state);
    }

    private static final class Step {
        final String what;
        final State state;
        final Set<StandardButton> held;
        final float[] axes; // in StandardAxis order

        Step(String what, State state, Set<StandardButton> held, float... axes) {
            this.what = what;
            this.state = state;
            this.held = held;
            this.axes = axes;
        }
    }

    private static final float[] REST = {0, 0, 0, 0, 0, 0};
    private static final State AT_REST = new State(0, 0, 0, 0, 0, 0, 0);

    private static final Step[] STEPS = {
        new Step("A", new State(A, 0, 0, 0, 0, 0, 0), EnumSet.of(StandardButton.SOUTH), REST),
        new Step("B, Y, left shoulder and start", new State(B | Y | LEFT_SHOULDER | START, 0, 0, 0, 0, 0, 0),
                EnumSet.of(StandardButton.EAST, StandardButton.NORTH, StandardButton.LEFT_SHOULDER,
                        StandardButton.START), REST),
        new Step("X, right shoulder, back and both sticks pressed",
                new State(X | RIGHT_SHOULDER | BACK | LEFT_THUMB | RIGHT_THUMB, 0, 0, 0, 0, 0, 0),
                EnumSet.of(StandardButton.WEST, StandardButton.RIGHT_SHOULDER, StandardButton.BACK,
                        StandardButton.LEFT_STICK, StandardButton.RIGHT_STICK), REST),
        // Pushing a stick up reads as -1 everywhere; a trigger half pulled as about 0.5.
        new Step("left stick left and up, right stick right and down, triggers full and half",
                new State(0, -32768, 32767, 32767, -32768, 255, 128), EnumSet.noneOf(StandardButton.class),
                -1, -1, 1, 1, 1, 128f / 255f),
        new Step("d-pad up and right", new State(DPAD_UP | DPAD_RIGHT, 0, 0, 0, 0, 0, 0),
                EnumSet.of(StandardButton.DPAD_UP, StandardButton.DPAD_RIGHT), REST),
        new Step("d-pad down and left", new State(DPAD_DOWN | DPAD_LEFT, 0, 0, 0, 0, 0, 0),
                EnumSet.of(StandardButton.DPAD_DOWN, StandardButton.DPAD_LEFT), REST),
        new Step("everything released", AT_REST, EnumSet.noneOf(StandardButton.class), REST),
    };

    // The platforms' resolutions differ (HID reports 0..255 here, with no exact centre).
    private static final float TOLERANCE = 0.01f;

    private XboxStyleScenario() {}

    /** Runs every step on a pad that has just attached at rest, checking each standard read. */
    public static void run(Pad pad, StandardGamepad standard) {
        assertTrue(standard.isMapped(), "mapped: " + standard);
        Set<StandardButton> before = EnumSet.noneOf(StandardButton.class);
        for (Step step : STEPS) {
            standard.startFrame();
            pad.show(step.state);
            for (StandardButton button : StandardButton.values()) {
                assertEquals(step.held.contains(button), standard.isPressed(button), step.what + ": " + button);
                boolean wentDown = step.held.contains(button) && !before.contains(button);
                assertEquals(wentDown, standard.pressedThisFrame(button), step.what + ": " + button + " this frame");
            }
            for (StandardAxis axis : StandardAxis.values()) {
                // The mapping's own value: the dead zones have tests of their own.
                assertEquals(step.axes[axis.ordinal()], standard.axisWithoutDeadZone(axis), TOLERANCE,
                        step.what + ": " + axis);
            }
            before = step.held;
        }
    }
}
