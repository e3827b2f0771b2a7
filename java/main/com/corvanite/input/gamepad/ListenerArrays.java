package com.corvanite.input.gamepad;

import java.util.Arrays;

/**
 * Listener lists kept as arrays that are copied on every change, so that a
 * notification walks a plain array: no iterator or lock per event. The
 * owners synchronise their changes and publish the result through a
 * volatile field.
 */
final class ListenerArrays {
    private ListenerArrays() {}

    /** {@code current} with {@code listener} added at the end. */
    static <T> T[] with(T[] current, T listener) {
        if (listener == null) {
            throw new NullPointerException("listener");
        }
        T[] changed = Arrays.copyOf(current, current.length + 1);
        changed[current.length] = listener;
        return changed;
    }

    /** {@code current} without the first registration of {@code listener}; {@code current} itself when it has none. */
    static <T> T[] without(T[] current, T listener) {
        for (int i = 0; i < current.length; i++) {
            if (current[i] == listener) {
                T[] changed = Arrays.copyOf(current, current.length - 1);
                System.arraycopy(current, i + 1, changed, i, current.length - i - 1);
                return changed;
            }
        }
        return current;
    }
}
