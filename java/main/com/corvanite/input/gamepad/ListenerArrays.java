package com.corvanite.input.gamepad;

import java.util.Arrays;

/**
 * Listener lists kept as arrays that are copied on every change, so that a
 * notification walks a plain array: no iterator or lock per event. The
 * owners synchronise their changes and publish the result through a
 * volatile field.
 *
 * <p>A notification reaches every listener even when one throws: the owner
 * collects the first failure with {@link #firstFailure} (later ones are added
 * to it as suppressed) and rethrows it with {@link #rethrow} once all have
 * heard it.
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

    /** The failure to rethrow: {@code first}, with {@code next} added as suppressed; {@code next} when it is the first. */
    static Throwable firstFailure(Throwable first, Throwable next) {
        if (first == null) {
            return next;
        }
        if (next != first) {
            first.addSuppressed(next);
        }
        return first;
    }

    /** Throws {@code failure} as it is (a listener may throw anything); does nothing for null. */
    static void rethrow(Throwable failure) {
        if (failure != null) {
            ListenerArrays.<RuntimeException>throwAs(failure);
        }
    }

    @SuppressWarnings("unchecked")
    private static <T extends Throwable> void throwAs(Throwable failure) throws T {
        throw (T) failure;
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
