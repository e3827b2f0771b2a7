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


# ---- HID ----------------------------------------------------------------

(H_ADD_DEVICE, H_UNPLUG, H_REPORT, H_REPORT_BURST, H_RUN_LOOP, H_INIT,
 H_DETECT, H_PROCESS, H_SHUTDOWN, H_FAIL_ALLOCATION, H_REACTION, H_REGISTER,
 H_FAIL_MANAGER) = range(13)

(HR_NONE, HR_HALT, HR_SHUTDOWN, HR_INIT, HR_DETECT, HR_PROCESS, HR_RUN_LOOP,
 HR_RESTART, HR_UNPLUG, HR_REPORT, HR_ADD_DEVICE) = range(11)

INT64_MIN, INT64_MAX = -(1 << 63), (1 << 63) - 1
INT32_MIN, INT32_MAX = -(1 << 31), (1 << 31) - 1
INTERESTING = [0, 1, -1, 7, 8, 255, INT64_MIN, INT64_MAX, INT32_MIN, INT32_MAX]

# Element types by selector, as the harness maps them.
MISC, BUTTON, AXIS, SCAN_CODES, OUTPUT = 0, 1, 2, 6, 8
HAT = 0            # usage selector of a hat switch
PLAIN = 100        # usage selector of X (0x30)


def iv(value):
    """A 64-bit value the way the harness reads one."""
    if value in INTERESTING:
        return u8(INTERESTING.index(value))
    return u8(13) + u64(value)


def number_property(value):
    return u8(2) + iv(value)


def absent_property():
    return u8(0) + u8(0)


def string_property():
    return u8(1) + u8(0)


def units(text_units):
    out = u8(len(text_units))
    for unit in text_units:
        if 0x20 <= unit < 0x84:
            out += u8(unit - 0x20)
        elif 0xD800 <= unit < 0xE000 and unit % 8 == 0:
            out += u8(100) + u8((unit - 0xD800) // 8)
        else:
            out += u8(200) + u16(unit)
    return out


def name_of(text):
    encoded = text.encode("utf-16-le")
    return [int.from_bytes(encoded[i:i + 2], "little") for i in range(0, len(encoded), 2)]


def element(type_sel, usage_sel, minimum, maximum, null=0, cookie=None):
    # cookie None: the next cookie; 0 to 3: that small (shared) cookie.
    cookie_byte = u8(0) if cookie is None else u8(160 + cookie)
    return cookie_byte + u8(type_sel) + u8(usage_sel) + u8(0) + iv(minimum) + iv(maximum) + u8(null)


def device(elements, usage=0, vendor=None, product=None, name="Pad", fail_list=False):
    out = u8(usage)
    out += vendor if vendor is not None else number_property(0x1234)
    out += product if product is not None else number_property(0x5678)
    if name is None:
        out += u8(0)
    elif name == "number":
        out += u8(1)
    else:
        out += u8(2) + units(name if isinstance(name, list) else name_of(name))
    out += u8(len(elements)) + b"".join(elements) + u8(250 if fail_list else 0)
    return out


class HidProgram:
    def __init__(self):
        self.data = b""

    def op(self, code, payload=b"", keep_halt=False):
        self.data += u8(code | (0x80 if keep_halt else 0)) + payload
        return self

    def add(self, description): return self.op(H_ADD_DEVICE, description)
    def unplug(self, n): return self.op(H_UNPLUG, u8(n))

    def report(self, n, element_index, value, length_sel=0, timestamp=0):
        return self.op(H_REPORT, u8(n) + u8(element_index) + iv(value) + u8(length_sel) + u64(timestamp))

    def burst(self, n, element_index, count, seed):
        return self.op(H_REPORT_BURST, u8(n) + u8(element_index) + u8(count - 1) + u32(seed))

    def run(self): return self.op(H_RUN_LOOP)
    def init(self, keep_halt=False): return self.op(H_INIT, keep_halt=keep_halt)
    def detect(self, keep_halt=False): return self.op(H_DETECT, keep_halt=keep_halt)
    def process(self, keep_halt=False): return self.op(H_PROCESS, keep_halt=keep_halt)
    def shutdown(self): return self.op(H_SHUTDOWN)
    def fail_allocation(self, nth): return self.op(H_FAIL_ALLOCATION, u8(nth - 1))
    def react(self, action, target=0, argument=0): return self.op(H_REACTION, u8(action) + u8(target) + u64(argument))
    # selector: kind (0 attach .. 4 axis) + 5 * mode (0/1 a context, 2 null)
    def register(self, kind, mode): return self.op(H_REGISTER, u8(kind + 5 * mode))
    def fail_manager(self, fail): return self.op(H_FAIL_MANAGER, u8(1 if fail else 0))
    def timebase(self, numerator, denominator): return self.op(H_FAIL_MANAGER, u8(6) + u32(numerator) + u32(denominator))


def pad():
    return device([element(MISC, HAT, 0, 7, null=1), element(AXIS, PLAIN, 0, 255),
                   element(BUTTON, 0, 0, 1), element(BUTTON, 0, 0, 1), element(BUTTON, 0, 0, 1)])


def hid_seeds():
    seeds = {}
    p = HidProgram()
    p.init().add(pad()).run().detect()
    p.report(0, 0, 2).report(0, 1, 128).report(0, 2, 1).report(0, 1, 128).run().process()
    p.report(0, 1, 300).report(0, 1, 255).report(0, 0, 8).report(0, 3, 5).run().process()
    p.unplug(0).run().detect().process().shutdown()
    seeds["basic"] = p

    p = HidProgram()
    p.add(device([element(AXIS, PLAIN, INT64_MIN, INT64_MAX), element(AXIS, PLAIN, 10, -10),
                  element(MISC, PLAIN, 5, 5), element(MISC, HAT, INT64_MIN, INT64_MAX),
                  element(MISC, HAT, 1, 8), element(MISC, HAT, 0, 3, null=1)], usage=2))
    p.init().run().detect()
    for index in range(6):
        for value in (INT64_MIN, INT64_MAX, 0, -1, 9, 4):
            p.report(0, index, value, timestamp=(1 << 63) + value)
    p.report(0, 0, 3, length_sel=4).run().process()
    seeds["extremes"] = p

    p = HidProgram()
    p.add(device([element(BUTTON, 0, 0, 1, cookie=1), element(AXIS, PLAIN, 0, 1, cookie=1)],
                 vendor=string_property(), product=number_property(INT64_MAX), name="Ga\u00efmpad \u2603 \U0001F3AE"))
    p.add(device([element(MISC, HAT, 0, 7, cookie=2), element(MISC, HAT, 0, 7, cookie=2)],
                 vendor=absent_property(), product=absent_property(), name=[0x41, 0xD800, 0x42, 0xDC00, 0, 0x43]))
    p.add(device([element(BUTTON, 0, 0, 1)], name="number"))
    p.add(device([element(BUTTON, 0, 0, 1)], usage=2, name=None, fail_list=True))
    p.add(device([element(OUTPUT, 0, 0, 1), element(SCAN_CODES, 0, 0, 1)], usage=1, name=""))
    p.add(device([element(AXIS, PLAIN, 0, 1)], usage=4 + 0, name="Keyboard-ish"))
    p.init().run().detect().report(0, 0, 1).report(0, 1, 1).report(1, 0, 3).report(1, 1, 6).run().process()
    seeds["devices"] = p

    p = HidProgram()
    p.init().add(pad()).add(pad()).run()
    p.react(HR_RUN_LOOP).react(HR_UNPLUG, 1).react(HR_ADD_DEVICE).react(HR_RUN_LOOP).react(HR_RESTART)
    p.detect().report(0, 2, 1).report(1, 2, 1).report(0, 1, 7).run()
    p.react(HR_PROCESS).react(HR_DETECT).react(HR_REPORT, 0, 0x0100000000000003).react(HR_SHUTDOWN)
    p.process().init().run().detect().process()
    p.react(HR_DETECT).unplug(0).run().react(HR_PROCESS).unplug(0).run()
    seeds["reentrant"] = p

    p = HidProgram()
    p.init().add(pad()).run().report(0, 2, 1).report(0, 3, 1).report(0, 1, 9).run()
    p.react(HR_NONE).react(HR_HALT).detect().process().process(keep_halt=True).process()
    p.react(HR_HALT).react(HR_HALT).process().detect().process()
    seeds["halt"] = p

    p = HidProgram()
    p.init()
    for nth in (1, 2, 3, 5, 8, 13):
        p.fail_allocation(nth).add(pad()).run()
    p.detect().fail_allocation(2).report(0, 1, 1).report(0, 1, 2).report(0, 2, 1).run().process()
    p.fail_manager(True).shutdown().init().run().fail_manager(False).init().run().detect()
    seeds["allocation"] = p

    p = HidProgram()
    p.timebase(0xFFFFFFFF, 7).init().add(pad()).run().detect().burst(0, 0, 64, 0x12345).burst(0, 1, 64, 0xBEEF).run()
    p.register(4, 1).react(HR_NONE).react(HR_RUN_LOOP).process().register(2, 2).burst(0, 2, 32, 7).run()
    p.process().register(2, 0).burst(0, 3, 20, 99).run().process()
    seeds["burst"] = p
    return seeds


# ---- Linux evdev ----------------------------------------------------------

(L_ADD_NODE, L_REMOVE_NODE, L_EVENT, L_BURST, L_SET_STATE, L_FAIL_READ,
 L_DENY, L_INOTIFY, L_INIT, L_DETECT, L_PROCESS, L_SHUTDOWN,
 L_FAIL_ALLOCATION, L_REACTION, L_REGISTER) = range(15)

(LR_NONE, LR_HALT, LR_SHUTDOWN, LR_INIT, LR_DETECT, LR_PROCESS, LR_RESTART,
 LR_REMOVE_NODE, LR_ADD_PAD, LR_EVENT, LR_FAIL_READ) = range(11)

# Node selectors 0-7 are event0-7; 8 is event1023, 9 event1024.
NODE_1023, NODE_1024 = 8, 9
KEYS = ["SOUTH", "EAST", "NORTH", "WEST", "TRIGGER", "THUMBR", "DPAD_UP", "DPAD_RIGHT", "HAPPY1",
        "HAPPY40", "MISC", "LEFT", "TASK", "TOUCH", "TOOL_PEN", "TOOL_QUADTAP", "KEY_A", "KEY_MAX",
        "START", "MODE"]
ABS = ["X", "Y", "Z", "RX", "RY", "RZ", "HAT0X", "HAT0Y", "HAT3Y", "MISC", "RESERVED", "MT_SLOT",
       "MT_POSITION_X", "MAX"]
INTS = [0, 1, -1, 255, INT32_MIN, INT32_MAX, -32768, 32767]
EINTR_, EAGAIN_, EIO_, ENODEV_ = range(4)


def i32(value):
    if value in INTS:
        return u8(INTS.index(value))
    return u8(9) + u32(value)


def node(keys=(), axes=(), name="Pad", vendor=0x045E, product=0x028E, pointer=False, direct=False,
         accelerometer=False, rel=False):
    """What addNode reads; axes are (code, minimum, maximum, value)."""
    if name is None:
        out = u8(0)
    else:
        raw = name.encode("utf-8")
        out = u8(3 if len(raw) >= 250 else 1)
    out += u16(vendor) + u16(product)
    if name is not None:
        out += u8(len(raw) - 250 if len(raw) >= 250 else len(raw)) + raw
    out += u8(len(keys)) + b"".join(u8(KEYS.index(key)) for key in keys)
    out += u8(len(axes))
    for code, minimum, maximum, value in axes:
        out += u8(ABS.index(code)) + i32(minimum) + i32(maximum) + i32(value)
    out += u8((1 if pointer else 0) | (2 if direct else 0) | (4 if accelerometer else 0) | (8 if rel else 0))
    return out


def standard_pad():
    return node(["SOUTH", "EAST", "NORTH", "WEST"],
                [("X", 0, 255, 0), ("Y", 0, 255, 0), ("HAT0X", -1, 1, 0), ("HAT0Y", -1, 1, 0)])


class LinuxProgram:
    def __init__(self):
        self.data = b""

    def op(self, code, payload=b"", keep_halt=False):
        self.data += u8(code | (0x80 if keep_halt else 0)) + payload
        return self

    def add(self, number, description): return self.op(L_ADD_NODE, u8(number) + description)
    def remove(self, number): return self.op(L_REMOVE_NODE, u8(number))
    # The n-th key or axis the node has, by its position in code order.
    def key(self, number, index, value): return self.op(L_EVENT, u8(number) + u8(0) + u8(index) + u8(value))
    def autorepeat(self, number, index): return self.op(L_EVENT, u8(number) + u8(0) + u8(index) + u8(220))
    def axis(self, number, index, value): return self.op(L_EVENT, u8(number) + u8(2) + u8(index) + i32(value))
    def sync(self, number): return self.op(L_EVENT, u8(number) + u8(4))
    def dropped(self, number): return self.op(L_EVENT, u8(number) + u8(5))
    def burst(self, number, count, a, b): return self.op(L_BURST, u8(number) + u8(count - 1) + u8(a) + u8(b))
    def set_key(self, number, key, pressed): return self.op(L_SET_STATE, u8(number) + u8(0) + u8(KEYS.index(key)) + u8(pressed))
    def set_abs(self, number, code, value): return self.op(L_SET_STATE, u8(number) + u8(1) + u8(ABS.index(code)) + i32(value))
    def fail_read(self, number, error): return self.op(L_FAIL_READ, u8(number) + u8(error))
    def deny(self, number, denied): return self.op(L_DENY, u8(number) + u8(1 if denied else 0))
    def inotify(self, available, watchable): return self.op(L_INOTIFY, u8((0 if available else 1) | (0 if watchable else 2)))
    def init(self, keep_halt=False): return self.op(L_INIT, keep_halt=keep_halt)
    def detect(self, keep_halt=False): return self.op(L_DETECT, keep_halt=keep_halt)
    def process(self, keep_halt=False): return self.op(L_PROCESS, keep_halt=keep_halt)
    def shutdown(self): return self.op(L_SHUTDOWN)
    def fail_allocation(self, nth): return self.op(L_FAIL_ALLOCATION, u8(nth - 1))
    def react(self, action, target=0, argument=0): return self.op(L_REACTION, u8(action) + u8(target) + u32(argument))
    def register(self, kind, mode): return self.op(L_REGISTER, u8(kind + 5 * mode))


def linux_seeds():
    seeds = {}
    p = LinuxProgram()
    p.add(0, node(["SOUTH", "EAST"], [("X", 0, 255, 0), ("Y", 0, 255, 0), ("HAT0X", -1, 1, 0)]))
    p.add(3, node(["LEFT"], [], name="Mouse", rel=True)).add(5, node(["KEY_A"], name="Keyboard"))
    p.init().key(0, 0, 1).axis(0, 0, 255).axis(0, 2, 1).sync(0).process()
    p.key(0, 0, 0).autorepeat(0, 1).axis(0, 1, -1).sync(0).process()
    p.remove(0).detect().process().add(0, standard_pad()).detect().shutdown()
    seeds["basic"] = p

    p = LinuxProgram()
    for number in range(3):
        p.add(number, standard_pad())
    p.react(LR_HALT).init().detect().detect().react(LR_NONE).react(LR_HALT).remove(1).add(4, standard_pad())
    p.detect().detect().key(0, 0, 1).key(0, 1, 1).axis(0, 0, 5).sync(0).key(2, 0, 1).react(LR_HALT)
    p.process().process(keep_halt=True).process()
    seeds["halt"] = p

    p = LinuxProgram()
    p.add(0, standard_pad()).add(1, standard_pad()).init()
    p.key(0, 0, 1).key(1, 1, 1).axis(0, 0, 7).sync(0).sync(1)
    p.react(LR_PROCESS).react(LR_DETECT).react(LR_REMOVE_NODE, 1).react(LR_ADD_PAD, 4).react(LR_RESTART)
    p.process().detect().react(LR_SHUTDOWN).remove(0).detect().init().process()
    p.react(LR_EVENT, 4, 0x01000000).react(LR_FAIL_READ, 4, EIO_).key(4, 0, 1).process().process().detect()
    seeds["reentrant"] = p

    p = LinuxProgram()
    p.add(0, standard_pad()).init().burst(0, 200, 3, 5).dropped(0).key(0, 0, 1).axis(0, 1, 100)
    p.set_key(0, "EAST", 1).set_abs(0, "X", 200).sync(0).process().fail_read(0, EINTR_).fail_read(0, EAGAIN_)
    p.key(0, 2, 1).process().fail_read(0, EIO_).key(0, 2, 0).process().detect().deny(0, True).deny(0, False).detect()
    seeds["dropped"] = p

    p = LinuxProgram()
    for number in range(4):
        p.add(number, standard_pad())
    p.fail_allocation(2).init().fail_allocation(3).detect().detect().fail_allocation(1).remove(2).add(2, standard_pad())
    p.detect().detect().inotify(False, True).shutdown().init().detect().inotify(True, False).shutdown().init().detect()
    seeds["allocation"] = p

    p = LinuxProgram()
    p.add(0, node(["SOUTH"], [("X", 10, -10, 0), ("Y", INT32_MIN, INT32_MAX, INT32_MIN), ("MT_SLOT", 0, 9, 0),
                             ("RESERVED", 0, 1, 1), ("MAX", 0, 1, 0)], name="L" * 300))
    p.add(1, node(["DPAD_UP"], name=None)).add(2, node(["HAPPY40", "KEY_MAX"], name=""))
    p.add(NODE_1023, standard_pad()).add(NODE_1024, standard_pad())
    p.add(4, node([], [("X", 0, 1, 0), ("Y", 0, 1, 0)], name="Sensor", accelerometer=True))
    p.add(5, node(["TOUCH"], [("X", 0, 1, 0), ("Y", 0, 1, 0)], name="Touch"))
    p.add(6, node([], [("X", 0, 1, 0), ("Y", 0, 1, 0)], name="Stick")).add(7, node(["TOOL_PEN"], [("X", 0, 9, 0), ("Y", 0, 9, 0)], direct=True))
    p.init().axis(0, 0, 5).axis(0, 1, INT32_MAX).axis(0, 2, 3).sync(0).process().axis(NODE_1023, 0, 9).sync(NODE_1023).process()
    seeds["nodes"] = p
    return seeds


def write(folder, seeds):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, program in seeds.items():
        with open(os.path.join(path, name + ".bin"), "wb") as out:
            out.write(program.data)


if __name__ == "__main__":
    write("xinput", xinput_seeds())
    write("hid", hid_seeds())
    write("linux", linux_seeds())
