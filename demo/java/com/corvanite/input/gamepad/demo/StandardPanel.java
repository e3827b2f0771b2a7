package com.corvanite.input.gamepad.demo;

import static com.corvanite.input.gamepad.demo.DevicePanel.MARGIN;
import static com.corvanite.input.gamepad.demo.DevicePanel.STICK_RADIUS;
import static com.corvanite.input.gamepad.demo.DevicePanel.clamp;

import com.corvanite.input.gamepad.StandardAxis;
import com.corvanite.input.gamepad.StandardButton;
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
import java.util.EnumMap;
import java.util.List;
import java.util.Map;
import javax.swing.JComponent;
import javax.swing.SwingUtilities;

/**
 * A device that has the standard layout, drawn as a pad: triggers as bars,
 * shoulders and the middle buttons as lights, the left stick and the face
 * buttons (a diamond) above the d-pad and the right stick. A pressed stick
 * lights its circle. A button the pad does not have (XInput has no guide
 * button) is not drawn. A legend under the pad spells out the short labels.
 * Positions are fixed, for the screenshot test.
 */
final class StandardPanel extends JComponent implements DeviceView {
    private static final long serialVersionUID = 1L;

    private static final int TOP = MARGIN + 40;
    private static final int LIGHT_RADIUS = 12;
    private static final int DIAMOND = 27;
    private static final int DPAD_CELL = 24;
    private static final int BAR_WIDTH = 110;
    private static final int BAR_HEIGHT = 12;
    private static final int LEGEND = TOP + 250;
    static final int HEIGHT = LEGEND + 32;
    /** What the short labels stand for, under the pad. */
    static final String[] LEGEND_LINES = {
        "Bk back   G guide   St start   LB RB shoulders",
        "N E S W face buttons by position (S lowest)",
    };

    private final DeviceModel device;
    private final Map<StandardButton, Point> lights = new EnumMap<>(StandardButton.class);
    private final Map<StandardButton, String> labels = new EnumMap<>(StandardButton.class);
    private final Point leftStick = new Point(62, TOP + 92);
    private final Point rightStick = new Point(218, TOP + 180);
    private final Rectangle leftTrigger = new Rectangle(MARGIN + 24, TOP, BAR_WIDTH, BAR_HEIGHT);
    private final Rectangle rightTrigger = new Rectangle(DevicePanel.WIDTH / 2 + 35, TOP, BAR_WIDTH, BAR_HEIGHT);

    StandardPanel(DeviceModel device) {
        this.device = device;
        int row = TOP + 32;
        light(StandardButton.LEFT_SHOULDER, "LB", 60, row);
        light(StandardButton.BACK, "Bk", 125, row);
        light(StandardButton.GUIDE, "G", 165, row);
        light(StandardButton.START, "St", 205, row);
        light(StandardButton.RIGHT_SHOULDER, "RB", 270, row);
        Point face = new Point(268, leftStick.y);
        light(StandardButton.NORTH, "N", face.x, face.y - DIAMOND);
        light(StandardButton.WEST, "W", face.x - DIAMOND, face.y);
        light(StandardButton.EAST, "E", face.x + DIAMOND, face.y);
        light(StandardButton.SOUTH, "S", face.x, face.y + DIAMOND);
        Point dpad = new Point(112, rightStick.y);
        light(StandardButton.DPAD_UP, "", dpad.x, dpad.y - DPAD_CELL);
        light(StandardButton.DPAD_LEFT, "", dpad.x - DPAD_CELL, dpad.y);
        light(StandardButton.DPAD_RIGHT, "", dpad.x + DPAD_CELL, dpad.y);
        light(StandardButton.DPAD_DOWN, "", dpad.x, dpad.y + DPAD_CELL);
        setOpaque(true);
    }

    private void light(StandardButton button, String label, int x, int y) {
        lights.put(button, new Point(x, y));
        labels.put(button, label);
    }

    private static boolean isDpad(StandardButton button) {
        return button.name().startsWith("DPAD_");
    }

    private boolean has(StandardButton button) {
        return device.standardPresent[button.ordinal()];
    }

    private boolean pressed(StandardButton button) {
        return device.standardButtons[button.ordinal()];
    }

    private float axis(StandardAxis axis) {
        return device.standardAxes[axis.ordinal()];
    }

    @Override
    public String key() {
        return device.key;
    }

    @Override
    public Dimension getPreferredSize() {
        return new Dimension(DevicePanel.WIDTH, HEIGHT);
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
            g.setColor(DevicePanel.BACKGROUND);
            g.fillRoundRect(0, 0, getWidth(), getHeight(), 14, 14);
            paintHeader(g);
            paintTrigger(g, "LT", leftTrigger, axis(StandardAxis.LEFT_TRIGGER));
            paintTrigger(g, "RT", rightTrigger, axis(StandardAxis.RIGHT_TRIGGER));
            paintStick(g, "left stick", leftStick, axis(StandardAxis.LEFT_X), axis(StandardAxis.LEFT_Y),
                    pressed(StandardButton.LEFT_STICK));
            paintStick(g, "right stick", rightStick, axis(StandardAxis.RIGHT_X), axis(StandardAxis.RIGHT_Y),
                    pressed(StandardButton.RIGHT_STICK));
            for (Map.Entry<StandardButton, Point> light : lights.entrySet()) {
                if (has(light.getKey())) {
                    paintLight(g, light.getKey(), light.getValue());
                }
            }
            g.setFont(getFont().deriveFont(Font.PLAIN, 10f));
            g.setColor(DevicePanel.DIM_TEXT);
            for (int line = 0; line < LEGEND_LINES.length; line++) {
                g.drawString(fitted(g.getFontMetrics(), LEGEND_LINES[line]), MARGIN, LEGEND + 14 * line);
            }
        } finally {
            g.dispose();
        }
    }

    private void paintHeader(Graphics2D g) {
        g.setFont(getFont().deriveFont(Font.BOLD, 15f));
        g.setColor(DevicePanel.TEXT);
        g.drawString(device.key, MARGIN, MARGIN + 14);
        int keyWidth = g.getFontMetrics().stringWidth(device.key);
        g.setFont(getFont().deriveFont(Font.PLAIN, 12f));
        g.setColor(DevicePanel.DIM_TEXT);
        g.drawString("standard layout", MARGIN + keyWidth + 10, MARGIN + 14);
        g.setFont(getFont().deriveFont(Font.PLAIN, 11f));
        g.drawString(fitted(g.getFontMetrics(), "from " + device.standardSource), MARGIN, MARGIN + 30);
    }

    private static String fitted(FontMetrics metrics, String text) {
        int room = DevicePanel.WIDTH - 2 * MARGIN;
        if (metrics.stringWidth(text) <= room) {
            return text;
        }
        String shorter = text;
        while (!shorter.isEmpty() && metrics.stringWidth(shorter + "...") > room) {
            shorter = shorter.substring(0, shorter.length() - 1);
        }
        return shorter + "...";
    }

    private void paintTrigger(Graphics2D g, String label, Rectangle r, float value) {
        g.setFont(getFont().deriveFont(Font.BOLD, 11f));
        g.setColor(DevicePanel.DIM_TEXT);
        g.drawString(label, r.x - 22, r.y + r.height - 1);
        g.setColor(DevicePanel.UNLIT);
        g.fillRect(r.x, r.y, r.width, r.height);
        g.setColor(DevicePanel.BAR);
        g.fillRect(r.x, r.y, Math.round(r.width * Math.max(0f, Math.min(1f, value))), r.height);
    }

    private void paintStick(Graphics2D g, String caption, Point centre, float x, float y, boolean pressed) {
        DevicePanel.paintStick(g, getFont(), centre, stickDot(centre, x, y),
                pressed ? DevicePanel.LIT : DevicePanel.UNLIT, caption);
    }

    /**
     * Where a stick's dot is drawn: y grows downwards in the standard layout,
     * as on the screen; a diagonal stays on the circle.
     */
    private static Point stickDot(Point centre, float x, float y) {
        return DevicePanel.dotInCircle(centre, clamp(x), clamp(y));
    }

    private void paintLight(Graphics2D g, StandardButton button, Point c) {
        boolean lit = pressed(button);
        g.setColor(lit ? (isDpad(button) ? DevicePanel.POINTER : DevicePanel.LIT) : DevicePanel.UNLIT);
        if (isDpad(button)) {
            g.fillRoundRect(c.x - DPAD_CELL / 2 + 1, c.y - DPAD_CELL / 2 + 1, DPAD_CELL - 2, DPAD_CELL - 2, 6, 6);
            return;
        }
        g.fillOval(c.x - LIGHT_RADIUS, c.y - LIGHT_RADIUS, 2 * LIGHT_RADIUS, 2 * LIGHT_RADIUS);
        g.setFont(getFont().deriveFont(Font.BOLD, 10f));
        FontMetrics metrics = g.getFontMetrics();
        String label = labels.get(button);
        g.setColor(lit ? DevicePanel.BACKGROUND : DevicePanel.TEXT);
        g.drawString(label, c.x - metrics.stringWidth(label) / 2, c.y + metrics.getAscent() / 2 - 1);
    }

    /**
     * As {@link DevicePanel#geometry}, for the standard view: "panel KEY x y w
     * h", "std-button KEY NAME cx cy r" (a stick's press is its circle),
     * "std-stick KEY LEFT|RIGHT cx cy r dx dy", "std-trigger KEY LEFT|RIGHT x y w h",
     * "std-legend KEY x y w h". Buttons the pad does not have are not drawn and have no line.
     */
    @Override
    public List<String> geometry(Component root) {
        List<String> lines = new ArrayList<>();
        Point o = SwingUtilities.convertPoint(this, 0, 0, root);
        lines.add(line("panel", null, o.x, o.y, getWidth(), getHeight()));
        for (Map.Entry<StandardButton, Point> light : lights.entrySet()) {
            if (!has(light.getKey())) {
                continue;
            }
            Point c = light.getValue();
            int r = isDpad(light.getKey()) ? DPAD_CELL / 2 : LIGHT_RADIUS;
            lines.add(line("std-button", light.getKey().name(), o.x + c.x, o.y + c.y, r));
        }
        lines.add(line("std-button", StandardButton.LEFT_STICK.name(), o.x + leftStick.x, o.y + leftStick.y,
                STICK_RADIUS));
        lines.add(line("std-button", StandardButton.RIGHT_STICK.name(), o.x + rightStick.x, o.y + rightStick.y,
                STICK_RADIUS));
        lines.add(stickLine("LEFT", o, leftStick, axis(StandardAxis.LEFT_X), axis(StandardAxis.LEFT_Y)));
        lines.add(stickLine("RIGHT", o, rightStick, axis(StandardAxis.RIGHT_X), axis(StandardAxis.RIGHT_Y)));
        lines.add(line("std-trigger", "LEFT", o.x + leftTrigger.x, o.y + leftTrigger.y, leftTrigger.width,
                leftTrigger.height));
        lines.add(line("std-trigger", "RIGHT", o.x + rightTrigger.x, o.y + rightTrigger.y, rightTrigger.width,
                rightTrigger.height));
        int legendTop = LEGEND - 11;
        lines.add(line("std-legend", null, o.x + MARGIN, o.y + legendTop, DevicePanel.WIDTH - 2 * MARGIN,
                HEIGHT - legendTop - 4));
        return lines;
    }

    private String stickLine(String name, Point o, Point centre, float x, float y) {
        Point dot = stickDot(centre, x, y);
        return line("std-stick", name, o.x + centre.x, o.y + centre.y, STICK_RADIUS, o.x + dot.x, o.y + dot.y);
    }

    private String line(String kind, String name, int... numbers) {
        return DevicePanel.geometryLine(kind, device.key, name, numbers);
    }
}
