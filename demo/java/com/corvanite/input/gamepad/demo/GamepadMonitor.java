package com.corvanite.input.gamepad.demo;

import com.corvanite.input.gamepad.MappingDatabase;
import com.corvanite.input.gamepad.MappingProblem;
import com.corvanite.input.gamepad.StickwireLoader;
import java.awt.EventQueue;
import java.awt.GraphicsEnvironment;
import java.io.File;
import java.io.IOException;
import java.net.URISyntaxException;
import java.nio.file.Path;
import java.nio.file.Paths;
import javax.swing.Timer;

/**
 * Shows what the gamepad library reports: one panel per attached device and
 * an event log, or (with {@code --text}, or when there is no display) the same
 * events printed as they arrive.
 *
 * <pre>
 * GamepadMonitor [--live | --scripted] [--mappings FILE] [--text] [--replays N] [--screenshot FILE --at-step N]
 * </pre>
 *
 * <p>A pad that has the standard layout (XInput's, the Linux kernel's, or
 * from a line of the {@code --mappings} file) is shown in it: face buttons,
 * sticks, triggers and d-pad by name. Every other pad shows its raw buttons
 * and axes.
 *
 * <p>Sources:
 * <ul>
 * <li>{@code --live}: the real controllers, through the native library that
 * {@link StickwireLoader} loads from stickwire.jar.</li>
 * <li>{@code --scripted}: a scripted session on the stand-in libraries (two
 * XInput pads and one HID pad with a hat switch), which ends by itself; needs
 * the system properties {@code stickwire.monitor.classes} (stickwire-classes.jar),
 * {@code stickwire.monitor.xinput.library}, {@code stickwire.monitor.xinput.script},
 * {@code stickwire.monitor.hid.library} and {@code stickwire.monitor.hid.script}
 * (the two stand-in libraries and the jars of their script classes).</li>
 * <li>Neither: live when the native library loads and finds a controller at
 * start; otherwise the scripted session when the stand-ins are given, so the
 * monitor has something to show; otherwise live, waiting for a controller to
 * be plugged in (an error when no native library fits the platform).</li>
 * </ul>
 *
 * <p>The scripted session plays again when asked: with the window's Replay
 * button once it has finished, and {@code --replays N} more times by itself.
 *
 * <p>{@code --screenshot FILE --at-step N} writes what the display shows of the
 * window after frame N to a PNG file, prints the geometry of every panel as
 * tab-separated lines starting with "geometry", and exits.
 *
 * <p>Everything runs on the Swing event thread, driven by a
 * {@link javax.swing.Timer}: processEvents every frame, detectDevices about
 * once a second, as the library asks.
 */
public final class GamepadMonitor {
    static final int FRAMES_PER_SECOND = 60;

    private enum Choice { AUTO, LIVE, SCRIPTED }

    private Choice choice = Choice.AUTO;
    private boolean text;
    private File screenshot;
    private Path mappings;
    private int screenshotFrame = -1;
    private int replays;

    private final MonitorModel model = new MonitorModel();
    private MonitorWindow window;
    private Source source;
    private Timer timer;
    private int frame;

    private GamepadMonitor() {}

    public static void main(String[] args) {
        GamepadMonitor monitor = new GamepadMonitor();
        try {
            monitor.parse(args);
        } catch (IllegalArgumentException e) {
            System.err.println("GamepadMonitor: " + e.getMessage());
            System.err.println("usage: GamepadMonitor [--live | --scripted] [--mappings FILE] [--text]"
                    + " [--replays N] [--screenshot FILE --at-step N]");
            System.exit(2);
        }
        EventQueue.invokeLater(monitor::start);
    }

    private void parse(String[] args) {
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--live":
                    choice = Choice.LIVE;
                    break;
                case "--scripted":
                    choice = Choice.SCRIPTED;
                    break;
                case "--text":
                    text = true;
                    break;
                case "--mappings":
                    mappings = Paths.get(value(args, ++i, "--mappings"));
                    break;
                case "--screenshot":
                    screenshot = new File(value(args, ++i, "--screenshot"));
                    break;
                case "--replays":
                    try {
                        replays = Integer.parseInt(value(args, ++i, "--replays"));
                    } catch (NumberFormatException e) {
                        throw new IllegalArgumentException("--replays takes a number");
                    }
                    if (replays < 0) {
                        throw new IllegalArgumentException("--replays takes a number of 0 or more");
                    }
                    break;
                case "--at-step":
                    try {
                        screenshotFrame = Integer.parseInt(value(args, ++i, "--at-step"));
                    } catch (NumberFormatException e) {
                        throw new IllegalArgumentException("--at-step takes a frame number");
                    }
                    break;
                default:
                    throw new IllegalArgumentException("unknown option " + args[i]);
            }
        }
        if ((screenshot == null) != (screenshotFrame < 0)) {
            throw new IllegalArgumentException("--screenshot and --at-step go together");
        }
        if (screenshot != null && text) {
            throw new IllegalArgumentException("--screenshot needs the window, not --text");
        }
    }

    private static String value(String[] args, int i, String option) {
        if (i >= args.length) {
            throw new IllegalArgumentException(option + " needs a value");
        }
        return args[i];
    }

    /** Runs on the event thread: picks the source, opens the window or the text output, starts the frames. */
    private void start() {
        if (!text && GraphicsEnvironment.isHeadless()) {
            if (screenshot != null) {
                fail("--screenshot needs a display", null);
            }
            System.out.println("No display: text mode.");
            text = true;
        }
        if (text) {
            model.addLogSink(System.out::println);
        } else {
            window = new MonitorWindow(model, this::stop);
            model.addLogSink(window::appendLog);
        }
        try {
            source = chooseSource();
        } catch (RuntimeException | UnsatisfiedLinkError e) {
            fail(e.getMessage(), e);
            return;
        }
        if (window != null) {
            window.show(source instanceof ScriptedSession ? "scripted" : "live", source.description());
        }
        model.note("Showing " + source.description());
        timer = new Timer(1000 / FRAMES_PER_SECOND, event -> nextFrame());
        timer.start();
    }

    private Source chooseSource() {
        if (choice == Choice.SCRIPTED) {
            return scripted();
        }
        if (choice == Choice.LIVE) {
            StickwireLoader.load();
            return new LiveSource(model, database());
        }
        String reason;
        try {
            StickwireLoader.load();
            LiveSource live = new LiveSource(model, database());
            if (live.numDevices() > 0 || !scriptedAvailable()) {
                return live;
            }
            live.close();
            reason = "no controller found";
        } catch (UnsatisfiedLinkError e) {
            if (!scriptedAvailable()) {
                throw e;
            }
            reason = e.getMessage();
        }
        model.note("Live controllers: " + reason + "; playing the scripted session instead.");
        return scripted();
    }

    private static final String[] SCRIPTED_PROPERTIES = {
        "stickwire.monitor.classes",
        "stickwire.monitor.xinput.library", "stickwire.monitor.xinput.script",
        "stickwire.monitor.hid.library", "stickwire.monitor.hid.script",
    };

    private static boolean scriptedAvailable() {
        for (String property : SCRIPTED_PROPERTIES) {
            if (System.getProperty(property) == null) {
                return false;
            }
        }
        return true;
    }

    private ScriptedSession scripted() {
        for (String property : SCRIPTED_PROPERTIES) {
            if (System.getProperty(property) == null) {
                throw new IllegalStateException("the scripted session needs the system property " + property);
            }
        }
        return new ScriptedSession(model, mappings, path("stickwire.monitor.classes"), monitorJar(),
                path("stickwire.monitor.xinput.library"), path("stickwire.monitor.xinput.script"),
                path("stickwire.monitor.hid.library"), path("stickwire.monitor.hid.script"));
    }

    /** The --mappings file as a database, its problems logged; null without one. */
    private MappingDatabase database() {
        if (mappings == null) {
            return null;
        }
        MappingDatabase database = new MappingDatabase();
        try {
            database.load(mappings);
        } catch (IOException e) {
            throw new IllegalStateException("cannot read " + mappings + ": " + e, e);
        }
        for (MappingProblem problem : database.problems()) {
            model.note(problem.message());
        }
        return database;
    }

    private static Path path(String property) {
        return Paths.get(System.getProperty(property));
    }

    /** The jar (or class folder) this class came from: each stand-in loader needs the hook class from it. */
    private static Path monitorJar() {
        try {
            return Paths.get(GamepadMonitor.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        } catch (URISyntaxException e) {
            throw new IllegalStateException(e);
        }
    }

    private void nextFrame() {
        try {
            source.frame(frame);
            if (window != null) {
                window.refresh();
                if (frame == screenshotFrame) {
                    timer.stop();
                    // After the events this frame queued (the log's scrolling among them).
                    EventQueue.invokeLater(this::takeScreenshot);
                    return;
                }
            }
            if (source.finishedAfter(frame)) {
                if (screenshot != null) {
                    fail("the session ended at frame " + frame + ", before frame " + screenshotFrame, null);
                }
                model.note("Scripted session finished.");
                if (replays > 0) {
                    replays--;
                    replay();
                    return;
                }
                if (window == null) {
                    stop();
                    return;
                }
                timer.stop();
                window.setStatus(source.description() + ": finished");
                window.offerReplay(() -> {
                    replay();
                    timer.start();
                });
                return;
            }
            frame++;
        } catch (Exception | Error e) {
            fail("frame " + frame + ": " + e, e);
        }
    }

    /** Plays the scripted session from its first frame again; the pads come back with new identifiers. */
    private void replay() {
        model.note("Replaying the scripted session.");
        frame = 0;
        if (window != null) {
            window.setStatus(source.description());
        }
    }

    private void takeScreenshot() {
        try {
            window.screenshot(screenshot).forEach(System.out::println);
        } catch (IOException e) {
            fail("cannot write " + screenshot + ": " + e, e);
        }
        stop();
    }

    /** Stops the frames and the library, then the process. */
    private void stop() {
        if (timer != null) {
            timer.stop();
        }
        if (source != null) {
            source.close();
            source = null;
        }
        if (window != null) {
            window.dispose();
        }
        System.exit(0);
    }

    private static void fail(String message, Throwable cause) {
        System.err.println("GamepadMonitor: " + message);
        if (cause != null && !(cause instanceof UnsatisfiedLinkError)) {
            cause.printStackTrace();
        }
        System.exit(1);
    }
}
