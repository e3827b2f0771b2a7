package com.corvanite.input.gamepad;

/**
 * Something that could not be used while reading mapping lines or while
 * mapping a device. It is collected, never thrown: the line, element or
 * device concerned is skipped and everything else keeps working.
 */
public final class MappingProblem {
    /** What went wrong. */
    public enum Kind {
        /** A line that does not follow the mapping format; it is skipped as a whole. */
        MALFORMED_LINE,
        /** A line for a device that an earlier line already mapped differently; the later line is used. */
        CONFLICT,
        /** A device that no built-in layout and no mapping line covers; it stays raw. */
        UNKNOWN_DEVICE,
        /** An element of a mapping line names a control the device does not have; that element is skipped. */
        MISSING_CONTROL,
        /**
         * Something the format's readers accept but that may be a slip: a key
         * given twice in a line (the later element is used), or a device
         * matched by the line of another version while lines for several
         * versions exist (the one added first is used). Nothing is skipped.
         */
        QUIRK,
        /** A file of mapping lines named by the environment could not be read; its lines are missing. */
        UNREADABLE_FILE
    }

    private final Kind kind;
    private final String message;

    MappingProblem(Kind kind, String message) {
        this.kind = kind;
        this.message = message;
    }

    /**
     * What kind of problem this is.
     *
     * @return its kind
     */
    public Kind kind() {
        return kind;
    }

    /**
     * Says where (source and line, or device) and what, for a person.
     *
     * @return one sentence
     */
    public String message() {
        return message;
    }

    @Override
    public String toString() {
        return kind + ": " + message;
    }
}
