package com.corvanite.input.gamepad.demo;

import java.awt.Component;
import java.util.List;

/** A device's panel, raw or standard: what the window asks of either. */
interface DeviceView {
    String key();

    /** The panel's controls as tab-separated "geometry" lines, in the coordinates of {@code root}. */
    List<String> geometry(Component root);
}
