package com.corvanite.input.gamepad;

import java.util.ArrayList;
import java.util.List;

/**
 * Finds the mapping of a device when it attaches: a mapping line for its GUID
 * first (so that a line can correct a built-in layout), then the layout its
 * platform codes alone give (see the {@link PlatformLayout} of its backend).
 * Anything else stays raw.
 */
final class Mapper {
    private final DeviceInfo info;
    // The databases by priority (first wins for a GUID) and by age (oldest first).
    private final List<MappingDatabase> byPriority, byAge;
    private final List<MappingProblem> problems;

    Mapper(DeviceInfo info, List<MappingDatabase> byPriority, List<MappingDatabase> byAge,
            List<MappingProblem> problems) {
        this.info = info;
        this.byPriority = byPriority;
        this.byAge = byAge;
        this.problems = problems;
    }

    /** The device's mapping, or null (with a problem reported) when it stays raw. */
    Mapping map(int deviceID, int numButtons, int numAxes, String guid, String name) {
        PlatformLayout layout = PlatformLayout.of(info.backend());
        String device = "device " + deviceID + " \"" + name + "\" (" + guid + ")";
        if (layout == null) {
            problems.add(new MappingProblem(MappingProblem.Kind.UNKNOWN_DEVICE,
                    device + ": the native library does not describe its controls; it stays raw"));
            return null;
        }
        int[] buttons = new int[numButtons];
        for (int i = 0; i < numButtons; i++) {
            buttons[i] = info.buttonCode(deviceID, i);
        }
        int[] axes = new int[numAxes];
        for (int i = 0; i < numAxes; i++) {
            axes[i] = info.axisCode(deviceID, i);
        }
        if (!byPriority.isEmpty()) {
            List<MappingLine> others = new ArrayList<>(0);
            MappingLine line = MappingDatabase.find(byPriority, byAge, layout.platform(), layout.lineGuid(guid), others);
            if (line != null) {
                Mapping mapping = fromLine(line, layout.numbering(buttons, axes), buttons.length, axes.length, device);
                if (!mapping.isEmpty()) {
                    if (!others.isEmpty()) {
                        StringBuilder text = new StringBuilder();
                        for (MappingLine other : others) {
                            text.append(", ").append(other.where());
                        }
                        problems.add(new MappingProblem(MappingProblem.Kind.QUIRK, device + ": no line for its"
                                + " version; of the lines for other versions (" + line.where() + text
                                + ") the one added first, " + line.where() + ", is used"));
                    }
                    return mapping;
                }
            }
        }
        Mapping builtIn = layout.builtIn(buttons, axes);
        if (builtIn != null) {
            return builtIn;
        }
        problems.add(new MappingProblem(MappingProblem.Kind.UNKNOWN_DEVICE, device + " on " + layout.platform()
                + ": no mapping line for its GUID and no built-in layout fits; it stays raw"));
        return null;
    }

    // ---- mapping lines, whose numbers follow the other library's raw numbering

    private Mapping fromLine(MappingLine line, PlatformLayout.Numbering n, int numButtons, int numAxes,
            String device) {
        Mapping.Builder b = new Mapping.Builder(numButtons, numAxes);
        for (MappingLine.Element e : line.elements()) {
            // A hat element with several directions binds each of them.
            for (int rest = e.source == 'h' ? e.hatMask : 1; rest != 0; rest &= rest - 1) {
                int hatBit = Integer.numberOfTrailingZeros(rest);
                float from = -1, to = 1;
                int raw = -1;
                boolean rawIsAxis = false;
                // A half-axis source ignores the other half; a hat direction reads as a button.
                boolean half = false, digital = false;
                float scale = 1, offset = 0;
                if (e.source == 'b') {
                    raw = e.index < n.buttons.length ? n.buttons[e.index] : -1;
                } else if (e.source == 'a') {
                    rawIsAxis = true;
                    if (e.index < n.axes.length) {
                        raw = n.axes[e.index];
                        scale = n.scale[e.index];
                        offset = n.offset[e.index];
                    }
                    if (e.sourceHalf != 0) {
                        from = 0;
                        to = e.sourceHalf;
                        half = true;
                    }
                    if (e.inverted) {
                        float swap = from;
                        from = to;
                        to = swap;
                    }
                } else if (e.index < n.hats.length) {
                    raw = n.hats[e.index][hatBit];
                    if (n.hatsAreAxes) {
                        rawIsAxis = true;
                        digital = true;
                        from = 0;
                        to = hatBit == 0 || hatBit == 3 ? -1 : 1; // up and left are the negative halves
                    }
                }
                if (raw < 0) {
                    problems.add(new MappingProblem(MappingProblem.Kind.MISSING_CONTROL, device + ": " + e.text
                            + " of " + line.where() + " names a control the device does not have; skipped"));
                    continue;
                }
                if (e.button != null) {
                    if (rawIsAxis && half) {
                        b.halfAxisToButton(raw, scale, offset, from, to, e.button);
                    } else if (rawIsAxis) {
                        b.axisToButton(raw, scale, offset, from, to, e.button);
                    } else {
                        b.buttonToButton(raw, e.button);
                    }
                } else {
                    float outFrom = e.axis.isTrigger() ? 0 : e.targetHalf == 0 ? -1 : 0;
                    float outTo = e.targetHalf < 0 ? -1 : 1;
                    if (rawIsAxis && digital) {
                        b.digitalAxisToAxis(raw, scale, offset, from, to, e.axis, outTo);
                    } else if (rawIsAxis && half) {
                        b.halfAxisToAxis(raw, scale, offset, from, to, e.axis, outFrom, outTo);
                    } else if (rawIsAxis) {
                        b.axisToAxis(raw, scale, offset, from, to, e.axis, outFrom, outTo);
                    } else {
                        b.buttonToAxis(raw, e.axis, outTo);
                    }
                }
            }
        }
        // A line named "*" takes the device's own name, as the format's readers show it.
        return b.build("mapping line " + line.where() + " (\"" + line.name() + "\")",
                line.name().equals("*") ? null : line.name());
    }
}
