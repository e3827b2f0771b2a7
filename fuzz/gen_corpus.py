#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/*/).

Each seed is a short program in the byte format the harness decodes; the
opcode numbers mirror the enums in fuzz_xinput.cpp and fuzz_hid.cpp. The
seeds only give the fuzzer a start in the interesting places (re-entrant
callbacks, halts, allocation failures); run by hand after changing a format,
and commit the result.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u8(value):
    return struct.pack("<B", value & 0xFF)


def u16(value):
    return struct.pack("<H", value & 0xFFFF)


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def u64(value):
    return struct.pack("<Q", value & 0xFFFFFFFFFFFFFFFF)


# ---- XInput -------------------------------------------------------------

(X_CONNECT, X_DISCONNECT, X_STATE_RESULT, X_CAPABILITIES_RESULT, X_BUTTONS,
 X_TRIGGERS, X_LEFT_STICK, X_RIGHT_STICK, X_WHOLE_STATE, X_PACKET_NUMBER,
 X_INIT, X_DETECT, X_PROCESS, X_SHUTDOWN, X_FAIL_ALLOCATION, X_REACTION,
 X_REGISTER, X_COUNTER) = range(18)

(XR_NONE, XR_HALT, XR_SHUTDOWN, XR_INIT, XR_DETECT, XR_PROCESS, XR_RESTART,
 XR_DISCONNECT, XR_CONNECT, XR_STATE_RESULT, XR_BUTTONS) = range(11)

# Result selectors: 0 success, 1 not connected, 2 some other failure.
RESULT_OK, RESULT_NOT_CONNECTED, RESULT_OTHER = 0, 1, 2


class XInputProgram:
    def __init__(self):
        self.data = b""

    def op(self, code, user=0, *args, keep_halt=False):
        self.data += u8(code | (0x80 if keep_halt else 0)) + u8(user) + b"".join(args)
        return self

    def connect(self, user): return self.op(X_CONNECT, user)
    def disconnect(self, user): return self.op(X_DISCONNECT, user)
    def state_result(self, user, selector, extra=0): return self.op(X_STATE_RESULT, user, u8(selector), u16(extra))
    def caps_result(self, user, selector, extra=0): return self.op(X_CAPABILITIES_RESULT, user, u8(selector), u16(extra))
    def buttons(self, user, word): return self.op(X_BUTTONS, user, u16(word))
    def triggers(self, user, left, right): return self.op(X_TRIGGERS, user, u8(left), u8(right))
    def left_stick(self, user, x, y): return self.op(X_LEFT_STICK, user, u16(x), u16(y))
    def right_stick(self, user, x, y): return self.op(X_RIGHT_STICK, user, u16(x), u16(y))
    def packet(self, user, number): return self.op(X_PACKET_NUMBER, user, u32(number))
    def init(self, keep_halt=False): return self.op(X_INIT, 0, keep_halt=keep_halt)
    def detect(self, keep_halt=False): return self.op(X_DETECT, 0, keep_halt=keep_halt)
    def process(self, keep_halt=False): return self.op(X_PROCESS, 0, keep_halt=keep_halt)
    def shutdown(self): return self.op(X_SHUTDOWN, 0)
    def fail_allocation(self, nth): return self.op(X_FAIL_ALLOCATION, 0, u8(nth - 1))
    def react(self, action, user=0, argument=0): return self.op(X_REACTION, user, u8(action), u16(argument))
    # kind = user + (low bit of the next byte); mode 0/1 = a context, 2 = null.
    def register(self, kind, mode): return self.op(X_REGISTER, min(kind, 3), u8(kind - min(kind, 3)), u8(mode))
    def counter(self, value, step): return self.op(X_COUNTER, 0, u32(value), u8(step))


def xinput_seeds():
    seeds = {}
    p = XInputProgram()
    p.connect(2).connect(0).init().buttons(0, 0x1001).left_stick(0, -32768, 5).triggers(2, 255, 0)
    p.process().disconnect(0).process().detect().connect(1).detect().process().shutdown()
    seeds["basic"] = p

    p = XInputProgram()
    p.connect(0).connect(1).init().buttons(0, 0xF3FF).right_stick(1, 32767, -1).react(XR_NONE).react(XR_HALT)
    p.process().process(keep_halt=True).process().buttons(0, 0).react(XR_HALT).process().process()
    seeds["halt"] = p

    p = XInputProgram()
    p.connect(0).connect(1).connect(2).init().buttons(0, 0x3000).buttons(1, 0x0003).triggers(2, 10, 20)
    p.react(XR_PROCESS).react(XR_DETECT).react(XR_DISCONNECT, 1).react(XR_SHUTDOWN)
    p.process().init().react(XR_RESTART).process().process()
    seeds["reentrant"] = p

    p = XInputProgram()
    for user in range(4):
        p.connect(user)
    p.fail_allocation(2).init().detect().fail_allocation(5).disconnect(3).detect().connect(3).detect().process()
    seeds["allocation"] = p

    p = XInputProgram()
    p.connect(0).connect(1).connect(2).init().state_result(1, RESULT_NOT_CONNECTED).react(XR_PROCESS)
    p.buttons(0, 1).buttons(2, 2).process().caps_result(0, RESULT_OTHER, 7).state_result(2, RESULT_OTHER, 1166)
    p.detect().process().state_result(2, RESULT_OK).react(XR_DETECT).react(XR_STATE_RESULT, 2, 1).process()
    seeds["unplug"] = p

    p = XInputProgram()
    p.connect(3).init().register(2, 2).buttons(3, 0x8000).process().register(2, 1).register(4, 1)
    p.left_stick(3, 100, -100).process().packet(3, 99).process().counter(123456, 7).buttons(3, 0).process()
    seeds["register"] = p
    return seeds


def write(folder, seeds):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, program in seeds.items():
        with open(os.path.join(path, name + ".bin"), "wb") as out:
            out.write(program.data)


if __name__ == "__main__":
    write("xinput", xinput_seeds())
