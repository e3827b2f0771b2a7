package com.corvanite.input.gamepad.demo;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Component;
import java.awt.Dimension;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics;
import java.awt.Graphics2D;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.RenderingHints;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import javax.swing.JComponent;
import javax.swing.SwingUtilities;

/**
 * One device's raw view: sticks as dots in circles, a hat switch as a direction pad,
 * other axes as bars and buttons as numbered lights (a device with the
 * standard layout has a {@link StandardPanel} instead). The positions of all
 * controls are fixed by the device's shape, so a screenshot test can find them
 * (see {@link #geometry}).
 */
final class DevicePanel extends JComponent implements DeviceView {
    private static final long serialVersionUID = 1L;

    static final Color BACKGROUND = new Color(0x23272e);
    static final Color LIT = new Color(0x3ad13a);
    static final Color UNLIT = new Color(0x3a3f47);
    static final Color POINTER = new Color(0xffb000);
    static final Color BAR = new Color(0x4aa3ff);
    static final Color FRAME = new Color(0x5c6370);
    static final Color TEXT = new Color(0xd7dae0);
    static final Color DIM_TEXT = new Color(0x8b919c);

    static final int WIDTH = 330;
    // Shared with StandardPanel, whose sticks look the same.
    static final int MARGIN = 12;
    static final int STICK_RADIUS = 38;
    static final int DOT_RADIUS = 7;
    private static final int CELL = 100;
    private static final int HAT_CELL = 24;
    private static final int BAR_ROW = 22;
    private static final int BAR_LABEL = 56;
    private static final int BAR_WIDTH = 190;
    private static final int BAR_HEIGHT = 12;
    private static final int BUTTONS_PER_ROW = 8;
    private static final int BUTTON_PITCH = 37;
    private static final int BUTTON_RADIUS = 13;

    private final DeviceModel device;
    private final Point[] stickCentres;
    private final Point hatCentre;
    private final Rectangle[] bars;
    private final Point[] buttonCentres;
    private final int height;

    DevicePanel(DeviceModel device) {
        this.device = device;
        Layout layout = device.layout;
        int y = MARGIN + 26;
        int cells = layout.sticks.size() + (layout.hatAxis >= 0 ? 1 : 0);
        stickCentres = new Point[layout.sticks.size()];
        for (int i = 0; i < stickCentres.length; i++) {
            stickCentres[i] = new Point(MARGIN + i * CELL + CELL / 2, y + CELL / 2);
        }
        hatCentre = layout.hatAxis >= 0 ? new Point(MARGIN + stickCentres.length * CELL + CELL / 2, y + CELL / 2) : null;
        if (cells > 0) {
            y += CELL + 14;
        }
        bars = new Rectangle[layout.bars.size()];
        for (int i = 0; i < bars.length; i++) {
            bars[i] = new Rectangle(MARGIN + BAR_LABEL, y + (BAR_ROW - BAR_HEIGHT) / 2, BAR_WIDTH, BAR_HEIGHT);
            y += BAR_ROW;
        }
        y += 8;
        buttonCentres = new Point[device.buttons.length];
        for (int i = 0; i < buttonCentres.length; i++) {
            buttonCentres[i] = new Point(MARGIN + BUTTON_RADIUS + 2 + (i % BUTTONS_PER_ROW) * BUTTON_PITCH,
                    y + BUTTON_RADIUS + 2 + (i / BUTTONS_PER_ROW) * BUTTON_PITCH);
        }
        int buttonRows = (buttonCentres.length + BUTTONS_PER_ROW - 1) / BUTTONS_PER_ROW;
        height = y + buttonRows * BUTTON_PITCH + MARGIN;
        setOpaque(true);
    }

    @Override
    public String key() {
        return device.key;
    }

    @Override
    public Dimension getPreferredSize() {
        return new Dimension(WIDTH, height);
    }

    @Override
    public Dimension getMaximumSize() {
        return getPreferredSize();
    }

    @Override
    protected void paintComponent(Graphics graphics) {
        Graphics2D g = (Graphics2D) graphics.create();
        try {
            g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
            g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
            g.setColor(BACKGROUND);
            g.fillRoundRect(0, 0, getWidth(), getHeight(), 14, 14);
            paintHeader(g);
            for (int i = 0; i < stickCentres.length; i++) {
                Layout.Stick stick = device.layout.sticks.get(i);
                paintStick(g, getFont(), stickCentres[i], stickDot(stick, stickCentres[i]), UNLIT,
                        "axes " + stick.xAxis + "/" + stick.yAxis);
            }
            if (hatCentre != null) {
                paintHat(g);
            }
            for (int i = 0; i < bars.length; i++) {
                paintBar(g, device.layout.bars.get(i), bars[i]);
            }
            paintButtons(g);
        } finally {
            g.dispose();
        }
    }

    private void paintHeader(Graphics2D g) {
        g.setFont(getFont().deriveFont(Font.BOLD, 15f));
        g.setColor(TEXT);
        g.drawString(device.key, MARGIN, MARGIN + 14);
        int keyWidth = g.getFontMetrics().stringWidth(device.key);
        g.setFont(getFont().deriveFont(Font.PLAIN, 12f));
        g.setColor(DIM_TEXT);
        g.drawString(device.buttons.length + " buttons, " + device.axes.length + " axes",
                MARGIN + keyWidth + 10, MARGIN + 14);
    }

    /** A stick: its circle filled with {@code fill}, the cross, the dot, and the caption below in {@code font}. */
    static void paintStick(Graphics2D g, Font font, Point centre, Point dot, Color fill, String caption) {
        int r = STICK_RADIUS;
        g.setColor(fill);
        g.fillOval(centre.x - r, centre.y - r, 2 * r, 2 * r);
        g.setColor(FRAME);
        g.setStroke(new BasicStroke(1.5f));
        g.drawOval(centre.x - r, centre.y - r, 2 * r, 2 * r);
        g.drawLine(centre.x - r, centre.y, centre.x + r, centre.y);
        g.drawLine(centre.x, centre.y - r, centre.x, centre.y + r);
        g.setColor(POINTER);
        g.fillOval(dot.x - DOT_RADIUS, dot.y - DOT_RADIUS, 2 * DOT_RADIUS, 2 * DOT_RADIUS);
        caption(g, font, caption, centre.x, centre.y + r + 13);
    }

    /** Where the dot of a stick is drawn for the current values. */
    private Point stickDot(Layout.Stick stick, Point centre) {
        double x = clamp(device.axis(stick.xAxis));
        double y = clamp(device.axis(stick.yAxis));
        return dotInCircle(centre, x, stick.upIsPositive ? -y : y);
    }

    /**
     * The dot of a stick at x and y in [-1, 1] (y down): a stick whose two
     * axes each reach their end at a diagonal, as most do, would put the dot
     * outside the circle, so a point beyond the circle is drawn on it.
     */
    static Point dotInCircle(Point centre, double x, double y) {
        double length = Math.hypot(x, y);
        double scale = length > 1 ? STICK_RADIUS / length : STICK_RADIUS;
        return new Point((int) Math.round(centre.x + x * scale), (int) Math.round(centre.y + y * scale));
    }

    private void paintHat(Graphics2D g) {
        int x = hatDirection(device.axis(device.layout.hatAxis));
        int y = hatDirection(device.axis(device.layout.hatAxis + 1));
        for (int row = -1; row <= 1; row++) {
            for (int column = -1; column <= 1; column++) {
                boolean lit = row == y && column == x;
                boolean centre = row == 0 && column == 0;
                g.setColor(lit ? (centre ? FRAME : POINTER) : UNLIT);
                g.fillRoundRect(hatCentre.x + column * HAT_CELL - HAT_CELL / 2 + 1,
                        hatCentre.y + row * HAT_CELL - HAT_CELL / 2 + 1, HAT_CELL - 2, HAT_CELL - 2, 6, 6);
            }
        }
        caption(g, getFont(), "hat " + device.layout.hatAxis + "/" + (device.layout.hatAxis + 1),
                hatCentre.x, hatCentre.y + STICK_RADIUS + 13);
    }

    private static int hatDirection(float value) {
        return value < -0.5f ? -1 : value > 0.5f ? 1 : 0;
    }

    private void paintBar(Graphics2D g, Layout.Bar bar, Rectangle r) {
        float value = device.axis(bar.axis);
        g.setFont(getFont().deriveFont(Font.PLAIN, 12f));
        g.setColor(DIM_TEXT);
        g.drawString("axis " + bar.axis, MARGIN, r.y + r.height - 1);
        g.setColor(UNLIT);
        g.fillRect(r.x, r.y, r.width, r.height);
        g.setColor(BAR);
        if (bar.fromZero) {
            g.fillRect(r.x, r.y, Math.round(r.width * Math.max(0f, Math.min(1f, value))), r.height);
        } else {
            int middle = r.x + r.width / 2;
            int end = (int) Math.round(middle + clamp(value) * r.width / 2);
            g.fillRect(Math.min(middle, end), r.y, Math.abs(end - middle), r.height);
            g.setColor(FRAME);
            g.drawLine(middle, r.y - 2, middle, r.y + r.height + 1);
        }
        g.setColor(TEXT);
        g.drawString(String.format(Locale.ROOT, "%+.2f", value), r.x + r.width + 8, r.y + r.height - 1);
    }

    private void paintButtons(Graphics2D g) {
        g.setFont(getFont().deriveFont(Font.BOLD, 11f));
        FontMetrics metrics = g.getFontMetrics();
        for (int i = 0; i < buttonCentres.length; i++) {
            Point c = buttonCentres[i];
            boolean lit = device.buttons[i];
            g.setColor(lit ? LIT : UNLIT);
            g.fillOval(c.x - BUTTON_RADIUS, c.y - BUTTON_RADIUS, 2 * BUTTON_RADIUS, 2 * BUTTON_RADIUS);
            String label = Integer.toString(i);
            g.setColor(lit ? BACKGROUND : TEXT);
            g.drawString(label, c.x - metrics.stringWidth(label) / 2, c.y + metrics.getAscent() / 2 - 1);
        }
    }

    private static void caption(Graphics2D g, Font font, String text, int centreX, int baseline) {
        g.setFont(font.deriveFont(Font.PLAIN, 11f));
        g.setColor(DIM_TEXT);
        g.drawString(text, centreX - g.getFontMetrics().stringWidth(text) / 2, baseline);
    }

    /** An axis value to draw: a little past ±1 shows past the edge, anything wilder no further. */
    static double clamp(float value) {
        return Math.max(-1.05, Math.min(1.05, value));
    }

    /**
     * One machine-readable line per control, tab-separated, in the coordinates
     * of {@code root}: "panel KEY x y w h", "stick KEY xAxis cx cy r" (with the
     * dot's position "dx dy"), "hat KEY cx cy cell", "bar KEY axis x y w h",
     * "button KEY n cx cy r".
     */
    @Override
    public List<String> geometry(Component root) {
        List<String> lines = new ArrayList<>();
        Point origin = SwingUtilities.convertPoint(this, 0, 0, root);
        lines.add(line("panel", origin.x, origin.y, getWidth(), getHeight()));
        for (int i = 0; i < stickCentres.length; i++) {
            Layout.Stick stick = device.layout.sticks.get(i);
            Point dot = stickDot(stick, stickCentres[i]);
            lines.add(line("stick", stick.xAxis, origin.x + stickCentres[i].x, origin.y + stickCentres[i].y,
                    STICK_RADIUS, origin.x + dot.x, origin.y + dot.y));
        }
        if (hatCentre != null) {
            lines.add(line("hat", origin.x + hatCentre.x, origin.y + hatCentre.y, HAT_CELL));
        }
        for (int i = 0; i < bars.length; i++) {
            Rectangle r = bars[i];
            lines.add(line("bar", device.layout.bars.get(i).axis, origin.x + r.x, origin.y + r.y, r.width, r.height));
        }
        for (int i = 0; i < buttonCentres.length; i++) {
            lines.add(line("button", i, origin.x + buttonCentres[i].x, origin.y + buttonCentres[i].y, BUTTON_RADIUS));
        }
        return lines;
    }

    private String line(String kind, int... numbers) {
        return geometryLine(kind, device.key, null, numbers);
    }

    /** One line of {@link DeviceView#geometry}, for either panel: the name, when not null, follows the key. */
    static String geometryLine(String kind, String key, String name, int... numbers) {
        StringBuilder line = new StringBuilder("geometry\t").append(kind).append('\t').append(key);
        if (name != null) {
            line.append('\t').append(name);
        }
        for (int number : numbers) {
            line.append('\t').append(number);
        }
        return line.toString();
    }
}
