package com.corvanite.input.gamepad.vm;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.ByteBuffer;
import java.nio.channels.SocketChannel;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * A connection to the guest's virtual device maker (virtual_devices.c), which
 * runs as root. Everything made over a connection is destroyed when it closes,
 * and the maker serves the next connection only after that.
 */
final class VirtualDevices implements AutoCloseable {
    static final int EV_KEY = 0x01;
    static final int EV_ABS = 0x03;

    /** A device being described through /dev/uinput, before it is created. */
    final class Builder {
        final int slot;

        Builder(int slot) {
            this.slot = slot;
        }

        Builder keys(int... codes) {
            command("key " + slot + join(codes));
            return this;
        }

        /** The bus type, version and name (spaces allowed) the device will have. */
        Builder identity(int bus, int version, String name) {
            command("identity " + slot + " " + bus + " " + version + " " + name);
            return this;
        }

        Builder relative(int... codes) {
            command("rel " + slot + join(codes));
            return this;
        }

        Builder properties(int... properties) {
            command("prop " + slot + join(properties));
            return this;
        }

        Builder axis(int code, int minimum, int maximum, int value) {
            command("abs " + slot + " " + code + " " + minimum + " " + maximum + " " + value);
            return this;
        }

        /** Offers FF_RUMBLE with this many effect slots; the maker answers the uploads and logs them. */
        Builder forceFeedback(int effects) {
            command("ff " + slot + " " + effects);
            return this;
        }

        /** Creates the device with a node the JVM's user may read but not write. */
        Device createReadOnly() {
            return new Device(slot, command("create " + slot + " readonly"));
        }

        /** Creates the device; its node is readable by the JVM's user at once. */
        Device create() {
            return new Device(slot, command("create " + slot));
        }

        /** Creates the device with a node only root may open, until {@link Device#grant()}. */
        Device createLocked() {
            return new Device(slot, command("create " + slot + " locked"));
        }
    }

    /** A created device and its event node. */
    final class Device {
        final int slot;
        final String node;

        Device(int slot, String node) {
            this.slot = slot;
            this.node = node;
        }

        /** One packet: type, code, value triples, then SYN_REPORT. */
        void send(int... triples) {
            command("send " + slot + join(triples));
        }

        void key(int code, boolean pressed) {
            send(EV_KEY, code, pressed ? 1 : 0);
        }

        void axis(int code, int value) {
            send(EV_ABS, code, value);
        }

        /** One HID input report, for a device made by {@link #hidPad}. */
        void report(int... bytes) {
            StringBuilder hex = new StringBuilder();
            for (int value : bytes) {
                hex.append(String.format("%02x", value & 0xff));
            }
            command("report " + slot + " " + hex);
        }

        /** See the burst command of virtual_devices.c. */
        void burst(int key, int pressPacket, int releasePacket, int axis, int packets) {
            command("burst " + slot + " " + key + " " + pressPacket + " " + releasePacket + " " + axis + " " + packets);
        }

        /** Gives the node to group input, as udev does once it has set a new node up. */
        void grant() {
            command("grant " + slot);
        }

        void destroy() {
            command("destroy " + slot);
        }

        /**
         * What force feedback reached the device since the last call, in order:
         * "upload ID STRONG WEAK LENGTH", "play ID", "stop ID", "erase ID".
         */
        List<String> forceFeedbackLog() {
            String log = command("fflog " + slot);
            return log.isEmpty() ? new ArrayList<>() : new ArrayList<>(Arrays.asList(log.split(";")));
        }
    }

    private final SocketChannel channel;
    private final ByteBuffer replies = ByteBuffer.allocate(4096);

    VirtualDevices() {
        String path = System.getProperty("stickwire.vm.devices");
        if (path == null) {
            throw new IllegalStateException("system property stickwire.vm.devices is not set");
        }
        try {
            channel = SocketChannel.open(StandardProtocolFamily.UNIX);
            channel.connect(UnixDomainSocketAddress.of(path));
        } catch (IOException failure) {
            throw new UncheckedIOException(failure);
        }
        command("hello");
    }

    /** Starts a uinput device of the bus USB. */
    Builder uinput(String name, int vendor, int product) {
        return new Builder(Integer.parseInt(command("uinput " + name + " " + vendor + " " + product)));
    }

    /** Starts a uinput device of another bus (BUS_BLUETOOTH 5, ...). */
    Builder uinput(String name, int vendor, int product, int bus) {
        return new Builder(Integer.parseInt(command("uinput " + name + " " + vendor + " " + product + " " + bus)));
    }

    /** A pad made through /dev/uhid from the maker's report descriptor; the kernel's HID parser builds its node. */
    Device hidPad(String name) {
        String[] result = command("uhid " + name).split(" ");
        return new Device(Integer.parseInt(result[0]), result[1]);
    }

    /** Deletes /dev/input with every node in it; the kernel makes it again with the next node. */
    void removeInputFolder() {
        command("vanish");
    }

    @Override
    public void close() {
        try {
            channel.close();
        } catch (IOException failure) {
            throw new UncheckedIOException(failure);
        }
    }

    private static String join(int... values) {
        StringBuilder text = new StringBuilder();
        for (int value : values) {
            text.append(' ').append(value);
        }
        return text.toString();
    }

    /** Sends one command and returns the result after "ok"; an "error" reply throws. */
    private String command(String line) {
        try {
            ByteBuffer out = ByteBuffer.wrap((line + "\n").getBytes(StandardCharsets.US_ASCII));
            while (out.hasRemaining()) {
                channel.write(out);
            }
            String answer = readLine();
            if (answer.equals("ok")) {
                return "";
            }
            if (answer.startsWith("ok ")) {
                return answer.substring(3);
            }
            throw new IllegalStateException("virtual-devices: " + line + ": " + answer);
        } catch (IOException failure) {
            throw new UncheckedIOException(failure);
        }
    }

    private String readLine() throws IOException {
        for (;;) {
            for (int index = 0; index < replies.position(); index++) {
                if (replies.get(index) == '\n') {
                    byte[] bytes = new byte[index];
                    replies.flip();
                    replies.get(bytes);
                    replies.get();
                    replies.compact();
                    return new String(bytes, StandardCharsets.US_ASCII);
                }
            }
            if (channel.read(replies) < 0) {
                throw new IOException("virtual-devices closed the connection");
            }
        }
    }
}
