package com.corvanite.input.gamepad.demo;

import java.awt.AWTException;
import java.awt.BorderLayout;
import java.awt.Color;
import java.awt.Component;
import java.awt.Dimension;
import java.awt.Font;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;
import javax.swing.BorderFactory;
import javax.swing.Box;
import javax.swing.BoxLayout;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JScrollPane;
import javax.swing.JTextArea;
import javax.swing.WindowConstants;
import javax.swing.text.BadLocationException;

/** The monitor's window: a row of device panels above the event log. Swing event thread only. */
final class MonitorWindow {
    private static final Color WINDOW = new Color(0x181a1f);
    private static final Color TEXT = new Color(0xd7dae0);
    private static final int LOG_LINES = 400;
    private static final int PANEL_GAP = 12;
    /** Room for three panels side by side before the row scrolls. */
    private static final int VISIBLE_PANELS = 3;
    /** The Rumble button's row under the panels. */
    private static final int RUMBLE_ROW = 34;

    private final MonitorModel model;
    private final JFrame frame = new JFrame("GamepadMonitor");
    private final JLabel status = new JLabel();
    private final JButton replay = new JButton("Replay");
    private Runnable onReplay;
    private final JPanel row = new JPanel();
    private final JLabel empty = new JLabel("No controllers attached");
    private final JTextArea log = new JTextArea(10, 80);
    private final List<JComponent> panels = new ArrayList<>();
    // Under each panel: its Rumble button, or a note that it cannot rumble.
    private final List<JComponent> rumbleControls = new ArrayList<>();

    MonitorWindow(MonitorModel model, Runnable onClose) {
        this.model = model;
        frame.setDefaultCloseOperation(WindowConstants.DISPOSE_ON_CLOSE);
        frame.addWindowListener(new java.awt.event.WindowAdapter() {
            @Override
            public void windowClosed(java.awt.event.WindowEvent e) {
                onClose.run();
            }
        });

        JPanel content = new JPanel(new BorderLayout(0, 8));
        content.setBackground(WINDOW);
        content.setBorder(BorderFactory.createEmptyBorder(10, 10, 10, 10));
        status.setForeground(TEXT);
        status.setFont(status.getFont().deriveFont(Font.PLAIN, 13f));
        JPanel top = new JPanel(new BorderLayout(8, 0));
        top.setOpaque(false);
        top.add(status, BorderLayout.CENTER);
        // Shown once a scripted session has finished: it plays it again.
        replay.setVisible(false);
        replay.addActionListener(event -> {
            replay.setVisible(false);
            if (onReplay != null) {
                onReplay.run();
            }
        });
        top.add(replay, BorderLayout.EAST);
        content.add(top, BorderLayout.NORTH);

        row.setLayout(new BoxLayout(row, BoxLayout.X_AXIS));
        row.setBackground(WINDOW);
        empty.setForeground(new Color(0x8b919c));
        empty.setFont(empty.getFont().deriveFont(Font.ITALIC, 14f));
        JScrollPane devices = new JScrollPane(row, JScrollPane.VERTICAL_SCROLLBAR_AS_NEEDED,
                JScrollPane.HORIZONTAL_SCROLLBAR_AS_NEEDED);
        devices.setBorder(BorderFactory.createEmptyBorder());
        devices.getViewport().setBackground(WINDOW);
        devices.setPreferredSize(new Dimension(VISIBLE_PANELS * (DevicePanel.WIDTH + PANEL_GAP), StandardPanel.HEIGHT + 20 + RUMBLE_ROW));
        content.add(devices, BorderLayout.CENTER);

        log.setEditable(false);
        log.setFont(new Font(Font.MONOSPACED, Font.PLAIN, 12));
        log.setBackground(new Color(0x111317));
        log.setForeground(TEXT);
        log.setBorder(BorderFactory.createEmptyBorder(4, 6, 4, 6));
        JScrollPane logPane = new JScrollPane(log);
        logPane.setBorder(BorderFactory.createLineBorder(new Color(0x2c313a)));
        content.add(logPane, BorderLayout.SOUTH);

        frame.setContentPane(content);
        rebuildPanels();
        frame.pack();
        frame.setLocation(0, 0);
    }

    void show(String title, String description) {
        frame.setTitle("GamepadMonitor: " + title);
        status.setText(description);
        frame.setVisible(true);
    }

    void setStatus(String text) {
        status.setText(text);
    }

    /** Shows the Replay button, which runs {@code action} when pressed. */
    void offerReplay(Runnable action) {
        onReplay = action;
        replay.setVisible(true);
    }

    /** Adds a line to the event log, dropping the oldest beyond a few hundred. */
    void appendLog(String line) {
        log.append(line + "\n");
        int excess = log.getLineCount() - LOG_LINES;
        if (excess > 0) {
            try {
                log.replaceRange("", 0, log.getLineEndOffset(excess - 1));
            } catch (BadLocationException e) {
                throw new IllegalStateException(e);
            }
        }
        log.setCaretPosition(log.getDocument().getLength());
    }

    /** Brings the window up to date after a frame: new panels when devices came or went, else a repaint. */
    void refresh() {
        if (model.takeDevicesChanged()) {
            rebuildPanels();
        } else {
            for (JComponent panel : panels) {
                panel.repaint();
            }
        }
    }

    private void rebuildPanels() {
        row.removeAll();
        panels.clear();
        rumbleControls.clear();
        for (DeviceModel device : model.devices()) {
            // A device shows its standard layout when it has one, else its raw controls.
            JComponent panel = device.standardSource != null ? new StandardPanel(device) : new DevicePanel(device);
            panel.setAlignmentX(Component.LEFT_ALIGNMENT);
            JComponent rumble = rumbleControl(device);
            rumble.setAlignmentX(Component.LEFT_ALIGNMENT);
            Box column = Box.createVerticalBox();
            column.setAlignmentY(Component.TOP_ALIGNMENT);
            column.add(panel);
            column.add(Box.createVerticalStrut(4));
            column.add(rumble);
            if (!panels.isEmpty()) {
                row.add(Box.createHorizontalStrut(PANEL_GAP));
            }
            row.add(column);
            panels.add(panel);
            rumbleControls.add(rumble);
        }
        if (panels.isEmpty()) {
            row.add(empty);
        }
        row.add(Box.createHorizontalGlue());
        row.revalidate();
        row.repaint();
    }

    /** A Rumble button for a device that can rumble, else a note saying it cannot. */
    private static JComponent rumbleControl(DeviceModel device) {
        if (device.rumble != null) {
            JButton button = new JButton("Rumble");
            button.setToolTipText("Both motors at " + Math.round(Rumbler.INTENSITY * 100) + "% for "
                    + Rumbler.MILLIS + " ms");
            button.addActionListener(event -> device.rumble.run());
            return button;
        }
        JLabel note = new JLabel("cannot rumble");
        note.setForeground(DevicePanel.DIM_TEXT);
        note.setFont(note.getFont().deriveFont(Font.ITALIC, 12f));
        return note;
    }

    /**
     * Writes what the screen shows of the window's content to a PNG file and
     * returns the geometry lines of every device panel in the image's
     * coordinates. The pixels come from the display itself, as a person would
     * see them; the window lies at the top left, where it is when no window
     * manager moves it.
     */
    List<String> screenshot(File file) throws IOException {
        JComponent content = (JComponent) frame.getContentPane();
        // Everything Swing drew must have reached the display.
        Toolkit.getDefaultToolkit().sync();
        Point origin = content.getLocationOnScreen();
        BufferedImage image;
        try {
            image = new Robot().createScreenCapture(
                    new Rectangle(origin.x, origin.y, content.getWidth(), content.getHeight()));
        } catch (AWTException e) {
            throw new IOException("cannot read the screen: " + e, e);
        }
        if (!ImageIO.write(image, "png", file)) {
            throw new IOException("no PNG writer");
        }
        List<String> lines = new ArrayList<>();
        lines.add("geometry\timage\t" + file.getName() + "\t" + image.getWidth() + "\t" + image.getHeight());
        for (JComponent panel : panels) {
            lines.addAll(((DeviceView) panel).geometry(content));
        }
        for (int i = 0; i < rumbleControls.size(); i++) {
            JComponent control = rumbleControls.get(i);
            Point at = javax.swing.SwingUtilities.convertPoint(control, 0, 0, content);
            lines.add(DevicePanel.geometryLine("rumble", ((DeviceView) panels.get(i)).key(),
                    control instanceof JButton ? "button" : "none", at.x, at.y, control.getWidth(), control.getHeight()));
        }
        return lines;
    }

    void dispose() {
        frame.dispose();
    }
}
