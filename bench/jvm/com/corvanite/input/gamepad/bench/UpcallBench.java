package com.corvanite.input.gamepad.bench;

import com.corvanite.input.gamepad.GamepadListener;
import com.corvanite.input.gamepad.NativeGamepad;
import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;
import com.corvanite.input.gamepad.StandardGamepad;
import com.corvanite.input.gamepad.StandardGamepadListener;
import com.corvanite.input.gamepad.StandardGamepads;

import java.util.Arrays;

/**
 * Events per second delivered end to end into NativeGamepad's static
 * callbacks (the real bridge over the XInput backend and its stand-in), next
 * to a bare loop of the same upcalls made by a native, measured in the same
 * run. Both sides call the same callbacks, which forward to a listener that
 * counts and sums, so that HotSpot cannot skip the call.
 *
 * usage: UpcallBench LIBRARY [rounds] [millisPerRound]
 * Prints one line per case:
 * RESULT name eventsPerFrame endToEndNsPerEvent bareNsPerEvent ratio
 * and for the standard view, registered beside the raw listener, against
 * the raw listener alone (the cost of the view; unregistered it is not in
 * the path at all, which the cases above measure):
 * RESULT name eventsPerFrame withStandardNsPerEvent rawOnlyNsPerEvent ratio
 */
public final class UpcallBench {
    static final int MODE_ONE_AXIS = 0;
    static final int MODE_ALL = 1;
    static final int CONTROLLERS = 4;

    static native boolean setUp(int controllers);

    static native void scriptFrame(int mode, int parity);

    static native void bareFrame(int mode, int parity);

    /** Counts and sums what it hears, so every notification does some work. */
    static final class CountingListener implements GamepadListener {
        long events;
        long sum;
        double axisSum;

        @Override
        public void buttonDown(int deviceID, int buttonID) {
            events++;
            sum += deviceID + buttonID;
        }

        @Override
        public void buttonUp(int deviceID, int buttonID) {
            events++;
            sum -= deviceID + buttonID;
        }

        @Override
        public void axisMoved(int deviceID, int axisID, float value, float lastValue) {
            events++;
            sum += deviceID + axisID;
            axisSum += value - lastValue;
        }
    }

    private static final CountingListener listener = new CountingListener();

    /** Counts the standard events, as a game's listener of them would do some work. */
    static final class CountingStandardListener implements StandardGamepadListener {
        long events;
        double axisSum;

        @Override
        public void buttonDown(StandardGamepad pad, StandardButton button) {
            events++;
        }

        @Override
        public void buttonUp(StandardGamepad pad, StandardButton button) {
            events++;
        }

        @Override
        public void axisMoved(StandardGamepad pad, StandardAxis axis, float value, float lastValue) {
            events++;
            axisSum += value - lastValue;
        }
    }

    private static final CountingStandardListener standardListener = new CountingStandardListener();

    private UpcallBench() {}

    /** Frames delivered through NativeGamepad.processEvents; returns nanoseconds. */
    static long endToEnd(int mode, int frames) {
        long start = System.nanoTime();
        for (int frame = 0; frame < frames; frame++) {
            scriptFrame(mode, ~frame & 1);
            NativeGamepad.processEvents();
        }
        return System.nanoTime() - start;
    }

    /**
     * The same upcalls from the bare loop; returns nanoseconds. The stand-in
     * is scripted here too, so that the two sides differ only by the library.
     */
    static long bare(int mode, int frames) {
        long start = System.nanoTime();
        for (int frame = 0; frame < frames; frame++) {
            scriptFrame(mode, ~frame & 1);
            bareFrame(mode, ~frame & 1);
        }
        return System.nanoTime() - start;
    }

    /** Events one frame of the mode delivers, checked on both sides. */
    static int eventsPerFrame(int mode) {
        long before = listener.events;
        endToEnd(mode, 2);
        long endToEnd = (listener.events - before) / 2;
        before = listener.events;
        bare(mode, 2);
        long bare = (listener.events - before) / 2;
        if (endToEnd != bare || endToEnd == 0) {
            throw new IllegalStateException("mode " + mode + ": end to end delivers " + endToEnd
                + " events per frame, the bare loop " + bare);
        }
        return (int) endToEnd;
    }

    /** Frames that take about `millis` on the slower side. */
    static int calibrate(int mode, long millis) {
        int frames = 1000;
        while (true) {
            long took = Math.max(endToEnd(mode, frames), bare(mode, frames));
            if (took >= millis * 1_000_000L / 4) {
                // Even, so that every call starts from the released state.
                return (int) Math.max(1000, frames * (millis * 1_000_000L) / took) & ~1;
            }
            frames *= 2;
        }
    }

    static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        int middle = sorted.length / 2;
        return sorted.length % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    static void run(String name, int mode, int rounds, long millis) {
        int events = eventsPerFrame(mode);
        // Warm-up of at least a second: both paths compiled by the optimising
        // compiler before timing.
        long warmUntil = System.nanoTime() + Math.max(1000, 3 * millis) * 1_000_000L;
        while (System.nanoTime() < warmUntil) {
            endToEnd(mode, 10_000);
            bare(mode, 10_000);
        }
        int frames = calibrate(mode, millis);
        double[] endToEndNs = new double[rounds];
        double[] bareNs = new double[rounds];
        // Alternating rounds, so drift of the machine hits both sides alike.
        for (int round = 0; round < rounds; round++) {
            endToEndNs[round] = (double) endToEnd(mode, frames) / ((double) frames * events);
            bareNs[round] = (double) bare(mode, frames) / ((double) frames * events);
        }
        double e2e = median(endToEndNs);
        double floor = median(bareNs);
        System.out.printf("RESULT %s %d %.2f %.2f %.3f%n", name, events, e2e, floor, e2e / floor);
    }

    /** The standard view's cost: rounds with it registered alternate with rounds of the raw listener alone. */
    static void runStandard(String name, int mode, int rounds, long millis, StandardGamepads pads) {
        int events = eventsPerFrame(mode);
        NativeGamepad.addListener(pads);
        long warmUntil = System.nanoTime() + Math.max(1000, 3 * millis) * 1_000_000L;
        while (System.nanoTime() < warmUntil) {
            endToEnd(mode, 10_000);
        }
        int frames = calibrate(mode, millis);
        // Each timed round below registers the view itself.
        NativeGamepad.removeListener(pads);
        double[] with = new double[rounds];
        double[] without = new double[rounds];
        for (int round = 0; round < rounds; round++) {
            NativeGamepad.addListener(pads);
            with[round] = (double) endToEnd(mode, frames) / ((double) frames * events);
            NativeGamepad.removeListener(pads);
            without[round] = (double) endToEnd(mode, frames) / ((double) frames * events);
        }
        double standard = median(with);
        double raw = median(without);
        System.out.printf("RESULT %s %d %.2f %.2f %.3f%n", name, events, standard, raw, standard / raw);
    }

    public static void main(String[] args) {
        if (args.length < 1) {
            System.err.println("usage: UpcallBench LIBRARY [rounds] [millisPerRound]");
            System.exit(2);
        }
        System.load(args[0]);
        int rounds = args.length > 1 ? Integer.parseInt(args[1]) : 61;
        long millis = args.length > 2 ? Long.parseLong(args[2]) : 50;
        if (!setUp(CONTROLLERS)) {
            throw new IllegalStateException("NativeGamepad callbacks not found");
        }
        NativeGamepad.addListener(listener);
        // Registered for the attachments only (it maps pads as they arrive),
        // then left out of the raw cases.
        StandardGamepads pads = StandardGamepads.register(null);
        pads.addListener(standardListener);
        NativeGamepad.init();
        NativeGamepad.removeListener(pads);
        if (NativeGamepad.numDevices() != CONTROLLERS) {
            throw new IllegalStateException(NativeGamepad.numDevices() + " controllers, expected " + CONTROLLERS);
        }
        run("jvm_all_changes", MODE_ALL, rounds, millis);
        run("jvm_one_axis", MODE_ONE_AXIS, rounds, millis);
        runStandard("jvm_standard_all_changes", MODE_ALL, rounds, millis, pads);
        NativeGamepad.shutdown();
        // Keeps the listener's work observable.
        System.out.println("listener " + listener.events + " " + listener.sum + " " + listener.axisSum
                + " standard " + standardListener.events + " " + standardListener.axisSum);
    }
}
