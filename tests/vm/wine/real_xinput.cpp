/*
 * stickwire64.dll on a real XInput stack: run under wine in the test VM, it
 * loads the DLL as a Java virtual machine would (the strict fake JavaVM /
 * JNIEnv of the native tests, fake_jvm.h) over wine's own xinput9_1_0.dll,
 * which reads the pads that the guest's kernel makes through /dev/uinput:
 * uinput -> evdev -> SDL2 in wine's bus driver -> hidclass -> XInput -> DLL.
 *
 * The pads come from the VM's device maker (tests/vm/virtual_devices.c),
 * asked over TCP on the loopback interface, as wine has no Unix sockets.
 * Each has the Xbox 360 pad's identity (045e:028e) and xpad's codes.
 *
 *   real-xinput.exe test    every scenario; one line per check, exit 1 on a failure
 *
 * The pads offer FF_RUMBLE as xpad's do, and the device maker answers their
 * effect uploads and logs them with the plays and stops they are sent: the
 * rumble scenario follows XInputSetState down to the kernel pad.
 *   real-xinput.exe bench   idle processEvents with 1 and 4 pads against
 *                           XInputGetState called as often ("wine-bench:" lines)
 *
 * Every wait is bounded in seconds: wine's start-up under emulation takes
 * tens of seconds before the first pad shows, a hot-plugged pad some more,
 * and a change reaches XInput within about 20-70 ms.
 */
#include <winsock2.h>
#include <windows.h>
#include <xinput.h>

#include <jni.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_jvm.h"
#include "program_checks.h"
#include "stickwire_dll.h"

#define DEVICE_PORT 7031
/* The first pad waits for wine's services to start. */
#define FIRST_PAD_SECONDS 150
#define HOT_PLUG_SECONDS 30
#define CHANGE_SECONDS 10
/* How long a step goes on listening once what it expects has come, for
   anything more; a silent step listens this long for anything at all. */
#define SETTLE_MILLIS 300
#define SILENT_MILLIS 1000

/* ---- checks ---- */

/* Stops the run: later steps would only repeat the failure. */
static void giveUp(const char * why) {
	printf("FAIL: %s; the run stops here\n", why);
	fflush(stdout);
	exit(1);
}

static double seconds(void) {
	LARGE_INTEGER counter, frequency;

	QueryPerformanceCounter(&counter);
	QueryPerformanceFrequency(&frequency);
	return (double) counter.QuadPart / (double) frequency.QuadPart;
}

/* ---- the device maker ---- */

static SOCKET channel = INVALID_SOCKET;

static void connectDevices(void) {
	WSADATA data;
	struct sockaddr_in address;

	if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
		giveUp("WSAStartup");
	}
	memset(&address, 0, sizeof(address));
	address.sin_family = AF_INET;
	address.sin_port = htons(DEVICE_PORT);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	channel = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	if (channel == INVALID_SOCKET || connect(channel, (struct sockaddr *) &address, sizeof(address)) != 0) {
		giveUp("connecting to the device maker on the loopback interface");
	}
}

/* Sends one command and returns its reply line without "ok"; a reply of
   "error ..." stops the run. */
static std::string ask(const std::string & command) {
	std::string line = command + "\n";
	std::string reply;
	char byte;

	if (send(channel, line.data(), (int) line.size(), 0) != (int) line.size()) {
		giveUp(("sending to the device maker: " + command).c_str());
	}
	for (;;) {
		int got = recv(channel, &byte, 1, 0);
		if (got != 1) {
			giveUp(("the device maker hung up at: " + command).c_str());
		}
		if (byte == '\n') {
			break;
		}
		reply += byte;
	}
	if (reply.compare(0, 2, "ok") != 0) {
		giveUp((command + " -> " + reply).c_str());
	}
	return reply.size() > 3 ? reply.substr(3) : std::string();
}

/* evdev codes as xpad sends them for an Xbox 360 pad. */
enum {
	EV_KEY_TYPE = 1, EV_ABS_TYPE = 3,
	KEY_A = 0x130, KEY_B = 0x131, KEY_X = 0x133, KEY_Y = 0x134, KEY_TL = 0x136, KEY_TR = 0x137,
	KEY_SELECT = 0x13a, KEY_START = 0x13b, KEY_MODE = 0x13c, KEY_THUMBL = 0x13d, KEY_THUMBR = 0x13e,
	AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2, AXIS_RX = 3, AXIS_RY = 4, AXIS_RZ = 5,
	AXIS_HAT0X = 0x10, AXIS_HAT0Y = 0x11,
};

struct Pad {
	std::string slot;
	std::string node;
};

/* An Xbox 360 pad, its left stick x at lx when it is plugged in. */
static Pad makePad(int number, int lx = 0) {
	Pad pad;
	char name[64];

	snprintf(name, sizeof(name), "Microsoft-X-Box-360-pad-%d", number);
	pad.slot = ask(std::string("uinput ") + name + " 0x045e 0x028e");
	ask("key " + pad.slot + " 0x130 0x131 0x133 0x134 0x136 0x137 0x13a 0x13b 0x13c 0x13d 0x13e");
	ask("abs " + pad.slot + " 0 -32768 32767 " + std::to_string(lx));
	ask("abs " + pad.slot + " 1 -32768 32767 0");
	ask("abs " + pad.slot + " 2 0 255 0");
	ask("abs " + pad.slot + " 3 -32768 32767 0");
	ask("abs " + pad.slot + " 4 -32768 32767 0");
	ask("abs " + pad.slot + " 5 0 255 0");
	ask("abs " + pad.slot + " 16 -1 1 0");
	ask("abs " + pad.slot + " 17 -1 1 0");
	ask("ff " + pad.slot + " 16");
	pad.node = ask("create " + pad.slot);
	printf("  made pad %d at %s\n", number, pad.node.c_str());
	return pad;
}

static void sendEvent(const Pad & pad, int type, int code, int value) {
	ask("send " + pad.slot + " " + std::to_string(type) + " " + std::to_string(code) + " "
		+ std::to_string(value));
}

static void unplug(const Pad & pad) {
	ask("destroy " + pad.slot);
}

/* ---- XInput as the program sees it ---- */

static bool connected(DWORD userIndex, XINPUT_STATE * state = NULL) {
	XINPUT_STATE own;

	return XInputGetState(userIndex, state != NULL ? state : &own) == ERROR_SUCCESS;
}

static int connectedCount(void) {
	int count = 0;

	for (DWORD userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		count += connected(userIndex) ? 1 : 0;
	}
	return count;
}

/* Waits until XInput shows count pads, or not; false when it timed out. */
static bool waitForPads(int count, int limitSeconds) {
	double start = seconds();

	while (connectedCount() != count) {
		if (seconds() - start > limitSeconds) {
			return false;
		}
		Sleep(20);
	}
	printf("  XInput shows %d pad(s) after %.1f s\n", count, seconds() - start);
	return true;
}

/* Waits until XInput's state of userIndex passes test; false when it timed out. */
template <typename Test>
static bool waitForState(DWORD userIndex, Test test, int limitSeconds = CHANGE_SECONDS) {
	double start = seconds();
	XINPUT_STATE state;

	for (;;) {
		memset(&state, 0, sizeof(state));
		if (connected(userIndex, &state) && test(state.Gamepad)) {
			return true;
		}
		if (seconds() - start > limitSeconds) {
			return false;
		}
		Sleep(10);
	}
}

/* The user index at which XInput shows wButtons holding mask, or -1. */
static int userIndexHolding(WORD mask) {
	XINPUT_STATE state;

	for (DWORD userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		memset(&state, 0, sizeof(state));
		if (connected(userIndex, &state) && (state.Gamepad.wButtons & mask) == mask) {
			return (int) userIndex;
		}
	}
	return -1;
}

/* XInput shows a new pad's controls only from its first report on, which
   wine's bus driver sends at the pad's first change: until then a stick y
   at rest reads 0, then raw -1. The right stick's x is nudged and put back,
   so that what XInput shows is the pad's state; the nudge also tells which
   user index the pad has. SDL, below wine, takes a trigger's first value
   after rest for its rest value when it is under a quarter of the travel,
   without a report: both triggers are pulled fully and let go once, so that
   a half pull is reported later. */
static DWORD firstReport(const Pad & pad) {
	double start = seconds();
	XINPUT_STATE state;
	int found = -1;

	sendEvent(pad, EV_ABS_TYPE, AXIS_RX, 2000);
	while (found < 0) {
		for (DWORD userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
			memset(&state, 0, sizeof(state));
			if (connected(userIndex, &state) && state.Gamepad.sThumbRX == 2000) {
				found = (int) userIndex;
			}
		}
		if (seconds() - start > CHANGE_SECONDS) {
			giveUp("XInput never showed a new pad's first report");
		}
		Sleep(10);
	}
	sendEvent(pad, EV_ABS_TYPE, AXIS_Z, 255);
	sendEvent(pad, EV_ABS_TYPE, AXIS_RZ, 255);
	if (!waitForState((DWORD) found, [](const XINPUT_GAMEPAD & gamepad) {
		return gamepad.bLeftTrigger == 255 && gamepad.bRightTrigger == 255;
	})) {
		giveUp("XInput never showed a new pad's triggers pulled");
	}
	sendEvent(pad, EV_ABS_TYPE, AXIS_RX, 0);
	sendEvent(pad, EV_ABS_TYPE, AXIS_Z, 0);
	sendEvent(pad, EV_ABS_TYPE, AXIS_RZ, 0);
	if (!waitForState((DWORD) found, [](const XINPUT_GAMEPAD & gamepad) {
		return gamepad.sThumbRX == 0 && gamepad.bLeftTrigger == 0 && gamepad.bRightTrigger == 0;
	})) {
		giveUp("XInput never showed a new pad back at rest");
	}
	printf("  the new pad is at user index %d\n", found);
	return (DWORD) found;
}

/* ---- the DLL, called as Java would ---- */

static FakeJvm * jvm = NULL;

static Stickwire dll;

/* A missing export ends the run: nothing else can be tried without it. */
static void requireExport(const char * name, bool found) {
	if (!found) {
		giveUp((std::string("stickwire64.dll has no export ") + name).c_str());
	}
}

/* LoadLibrary and JNI_OnLoad, as System.loadLibrary does. */
static void loadStickwire(void) {
	HMODULE library = LoadLibraryA("stickwire64.dll");

	if (library == NULL) {
		giveUp("LoadLibrary(stickwire64.dll)");
	}
	lookUpStickwire(library, &dll, requireExport);
	checkNumber("JNI_OnLoad result", JNI_VERSION_1_6, dll.onLoad(jvm->vm(), NULL));
	check(!jvm->pending(), "JNI_OnLoad leaves no exception pending");
}

static JNIEnv * env(void) {
	return jvm->env();
}

static std::string describeCalls(const Upcalls & calls) {
	std::string text;

	for (const Upcall & call : calls) {
		text += "    " + describeUpcall(call) + "\n";
	}
	return text;
}

/* An expected call; an axis value with a tolerance, for the stack's own
   rounding (a resting y reads raw -1, a half pulled trigger 127 or 128). */
struct Expected {
	Upcall call;
	double tolerance;
};

static Expected exactly(const Upcall & call) {
	return Expected{ call, 1e-6 };
}

static Expected roughly(const Upcall & call, double tolerance) {
	return Expected{ call, tolerance };
}

static bool matches(const Expected & expected, const Upcall & actual) {
	if (expected.call.method != actual.method || expected.call.ints != actual.ints
			|| expected.call.floats.size() != actual.floats.size()) {
		return false;
	}
	for (size_t index = 0; index < actual.floats.size(); index++) {
		if (fabs(expected.call.floats[index] - actual.floats[index]) > expected.tolerance) {
			return false;
		}
	}
	return true;
}

/* Runs step, then processEvents or detectDevices (pump) until as many Java
   calls as expected came (bounded), listens a little longer for more, and
   compares. Returns the calls, which are then forgotten. */
static Upcalls expectCalls(const char * what, const std::vector<Expected> & expected,
		VoidNativeFunc pump, int limitSeconds = CHANGE_SECONDS) {
	double start = seconds();
	double settledAt = -1;
	double listen = expected.empty() ? SILENT_MILLIS / 1000.0 : SETTLE_MILLIS / 1000.0;

	for (;;) {
		pump(env(), NULL);
		double now = seconds();
		if (jvm->upcalls.size() >= expected.size() && settledAt < 0) {
			settledAt = now;
		}
		if ((settledAt >= 0 && now - settledAt > listen) || now - start > limitSeconds) {
			break;
		}
		Sleep(5);
	}
	bool same = jvm->upcalls.size() == expected.size();
	for (size_t index = 0; same && index < expected.size(); index++) {
		same = matches(expected[index], jvm->upcalls[index]);
	}
	if (same) {
		printf("ok: %s (%u call(s), %.2f s)\n", what, (unsigned) expected.size(), seconds() - start);
	} else {
		Upcalls wanted;
		for (const Expected & call : expected) {
			wanted.push_back(call.call);
		}
		printf("FAIL: %s: Java calls differ after %.2f s\n  expected:\n%s  actual:\n%s", what,
			seconds() - start, describeCalls(wanted).c_str(), describeCalls(jvm->upcalls).c_str());
		failures++;
	}
	Upcalls calls;
	calls.swap(jvm->upcalls);
	return calls;
}

/* ---- values ---- */

static float stick(int raw) {
	return (float) raw / 32767.0f;
}

static float trigger(int raw) {
	return (float) raw / 255.0f;
}

/* What a resting stick y reads on this stack (0 or raw -1), in the DLL's
   units; XInput's own reading is the reference. */
static float restingY(DWORD userIndex, int axis) {
	XINPUT_STATE state;

	memset(&state, 0, sizeof(state));
	connected(userIndex, &state);
	return stick(axis == 1 ? state.Gamepad.sThumbLY : state.Gamepad.sThumbRY);
}

/* The calls an attach makes: the attach, then each axis that does not read
   0, as the held state at attach is reported. */
static std::vector<Expected> attachCalls(jint id, DWORD userIndex) {
	std::vector<Expected> calls = { exactly(attachCall(id, 14, 6)) };
	XINPUT_STATE state;
	int raw[6];

	memset(&state, 0, sizeof(state));
	connected(userIndex, &state);
	for (int button = 0; button < 14; button++) {
		WORD mask = (WORD) (1u << (button < 10 ? button : button + 2));
		if ((state.Gamepad.wButtons & mask) != 0) {
			calls.push_back(exactly(downCall(id, button)));
		}
	}
	raw[0] = state.Gamepad.sThumbLX;
	raw[1] = state.Gamepad.sThumbLY;
	raw[2] = state.Gamepad.sThumbRX;
	raw[3] = state.Gamepad.sThumbRY;
	raw[4] = state.Gamepad.bLeftTrigger;
	raw[5] = state.Gamepad.bRightTrigger;
	for (int axis = 0; axis < 6; axis++) {
		if (raw[axis] != 0) {
			calls.push_back(exactly(axisCall(id, axis, axis < 4 ? stick(raw[axis]) : trigger(raw[axis]), 0)));
		}
	}
	return calls;
}

/* ---- scenarios ---- */

/* The DLL's button numbers and the evdev change that presses each. */
struct ButtonPress {
	int button;
	const char * name;
	int type;
	int code;
	int value;
};

static const ButtonPress buttonPresses[14] = {
	{ 0, "d-pad up", EV_ABS_TYPE, AXIS_HAT0Y, -1 },
	{ 1, "d-pad down", EV_ABS_TYPE, AXIS_HAT0Y, 1 },
	{ 2, "d-pad left", EV_ABS_TYPE, AXIS_HAT0X, -1 },
	{ 3, "d-pad right", EV_ABS_TYPE, AXIS_HAT0X, 1 },
	{ 4, "start", EV_KEY_TYPE, KEY_START, 1 },
	{ 5, "back", EV_KEY_TYPE, KEY_SELECT, 1 },
	{ 6, "left stick", EV_KEY_TYPE, KEY_THUMBL, 1 },
	{ 7, "right stick", EV_KEY_TYPE, KEY_THUMBR, 1 },
	{ 8, "left shoulder", EV_KEY_TYPE, KEY_TL, 1 },
	{ 9, "right shoulder", EV_KEY_TYPE, KEY_TR, 1 },
	{ 10, "A", EV_KEY_TYPE, KEY_A, 1 },
	{ 11, "B", EV_KEY_TYPE, KEY_B, 1 },
	{ 12, "X (left face button)", EV_KEY_TYPE, KEY_X, 1 },
	{ 13, "Y (top face button)", EV_KEY_TYPE, KEY_Y, 1 },
};

static void pressEachButton(const Pad & pad, jint id) {
	char what[120];

	for (const ButtonPress & press : buttonPresses) {
		sendEvent(pad, press.type, press.code, press.value);
		snprintf(what, sizeof(what), "%s down is button %d", press.name, press.button);
		expectCalls(what, { exactly(downCall(id, press.button)) }, dll.processEvents);
		sendEvent(pad, press.type, press.code, 0);
		snprintf(what, sizeof(what), "%s up is button %d", press.name, press.button);
		expectCalls(what, { exactly(upCall(id, press.button)) }, dll.processEvents);
	}
	sendEvent(pad, EV_KEY_TYPE, KEY_MODE, 1);
	expectCalls("the guide button pressed: no call", {}, dll.processEvents);
	sendEvent(pad, EV_KEY_TYPE, KEY_MODE, 0);
	expectCalls("the guide button released: no call", {}, dll.processEvents);
}

/* Each stick axis to both ends and back, y up positive: evdev's y grows
   downwards, XInput's upwards. */
static void moveSticks(const Pad & pad, jint id, DWORD userIndex) {
	static const struct { int code; int axis; bool y; const char * name; } sticks[4] = {
		{ AXIS_X, 0, false, "left stick x" }, { AXIS_Y, 1, true, "left stick y" },
		{ AXIS_RX, 2, false, "right stick x" }, { AXIS_RY, 3, true, "right stick y" },
	};
	const float low = stick(-32768);
	char what[120];

	for (const auto & axis : sticks) {
		float rest = axis.y ? restingY(userIndex, axis.axis) : 0.0f;
		float first = axis.y ? 1.0f : low;
		float second = axis.y ? low : 1.0f;

		sendEvent(pad, EV_ABS_TYPE, axis.code, -32768);
		snprintf(what, sizeof(what), "%s to its %s end", axis.name, axis.y ? "upper" : "left");
		expectCalls(what, { exactly(axisCall(id, axis.axis, first, rest)) }, dll.processEvents);
		sendEvent(pad, EV_ABS_TYPE, axis.code, 32767);
		snprintf(what, sizeof(what), "%s to its %s end", axis.name, axis.y ? "lower" : "right");
		expectCalls(what, { exactly(axisCall(id, axis.axis, second, first)) }, dll.processEvents);
		sendEvent(pad, EV_ABS_TYPE, axis.code, 0);
		snprintf(what, sizeof(what), "%s back to the centre", axis.name);
		expectCalls(what, { roughly(axisCall(id, axis.axis, 0, second), 1.5 / 32767.0) }, dll.processEvents);
	}
}

static void pullTriggers(const Pad & pad, jint id) {
	static const struct { int code; int axis; const char * name; } triggers[2] = {
		{ AXIS_Z, 4, "left trigger" }, { AXIS_RZ, 5, "right trigger" },
	};
	char what[120];

	for (const auto & axis : triggers) {
		sendEvent(pad, EV_ABS_TYPE, axis.code, 128);
		snprintf(what, sizeof(what), "%s half pulled", axis.name);
		Upcalls got = expectCalls(what, { roughly(axisCall(id, axis.axis, trigger(128), 0), 1.5 / 255.0) },
			dll.processEvents);
		float half = got.size() == 1 && got[0].floats.size() == 2 ? (float) got[0].floats[0] : trigger(128);
		sendEvent(pad, EV_ABS_TYPE, axis.code, 255);
		snprintf(what, sizeof(what), "%s fully pulled", axis.name);
		expectCalls(what, { roughly(axisCall(id, axis.axis, 1, half), 1.5 / 255.0) }, dll.processEvents);
		sendEvent(pad, EV_ABS_TYPE, axis.code, 0);
		snprintf(what, sizeof(what), "%s released", axis.name);
		expectCalls(what, { exactly(axisCall(id, axis.axis, 0, 1)) }, dll.processEvents);
	}
}

/* ---- rumble, down to the kernel pad ---- */

/* One entry of the device maker's force-feedback log. */
struct FfEntry {
	std::string kind;   /* upload, play, stop, erase */
	int id;
	unsigned strong, weak, length;
};

static std::vector<FfEntry> takeForceFeedback(const Pad & pad) {
	std::vector<FfEntry> entries;
	std::string log = ask("fflog " + pad.slot);
	size_t start = 0;

	while (start < log.size()) {
		size_t end = log.find(';', start);
		std::string text = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
		FfEntry entry = { "", -1, 0, 0, 0 };
		char kind[16] = "";

		if (sscanf(text.c_str(), "%15s %d %u %u %u", kind, &entry.id, &entry.strong, &entry.weak,
				&entry.length) >= 2) {
			entry.kind = kind;
			entries.push_back(entry);
		}
		printf("  pad %s: %s\n", pad.slot.c_str(), text.c_str());
		start = end == std::string::npos ? log.size() : end + 1;
	}
	return entries;
}

/* Collects the pad's force-feedback log until test finds what it waits for
   in everything collected so far, boundedly; the collection is left in *seen. */
template <typename Test>
static bool waitForForceFeedback(const Pad & pad, std::vector<FfEntry> * seen, Test test) {
	double start = seconds();

	seen->clear();
	for (;;) {
		std::vector<FfEntry> more = takeForceFeedback(pad);
		seen->insert(seen->end(), more.begin(), more.end());
		if (test(*seen)) {
			return true;
		}
		if (seconds() - start > CHANGE_SECONDS) {
			return false;
		}
		Sleep(50);
	}
}

/* The motors running, as the kernel pad was last told: an uploaded effect
   with a magnitude played and not stopped or erased since. */
static bool rumbling(const std::vector<FfEntry> & entries, unsigned * strong, unsigned * weak) {
	bool playing = false;
	unsigned lastStrong = 0, lastWeak = 0;

	for (const FfEntry & entry : entries) {
		if (entry.kind == "upload") {
			lastStrong = entry.strong;
			lastWeak = entry.weak;
		} else if (entry.kind == "play") {
			playing = true;
		} else {
			playing = false;
		}
	}
	if (strong != NULL) {
		*strong = lastStrong;
		*weak = lastWeak;
	}
	return playing && (lastStrong != 0 || lastWeak != 0);
}

/* Stopped: something after the last play stopped it, or emptied it. */
static bool stopped(const std::vector<FfEntry> & entries) {
	unsigned strong, weak;

	return !entries.empty() && !rumbling(entries, &strong, &weak);
}

typedef jboolean (JNICALL * CanRumbleNative)(JNIEnv *, jclass, jint);
typedef jboolean (JNICALL * RumbleNative)(JNIEnv *, jclass, jint, jint, jint, jint);

/* The pad's motors through the rumble natives: XInputSetState in wine's
   XInput, a HID output report to its bus driver, SDL's rumble on the evdev
   node, an FF_RUMBLE upload and play the device maker sees. Then the stops:
   stopRumble, the end of a short rumble at the next processEvents, shutdown. */
static void checkRumble(const Pad & pad, jint id) {
	CanRumbleNative canRumble = jvm->native<CanRumbleNative>("deviceCanRumble");
	RumbleNative rumble = jvm->native<RumbleNative>("deviceRumble");
	std::vector<FfEntry> seen;
	unsigned strong = 0, weak = 0;

	if (canRumble == NULL || rumble == NULL) {
		check(false, "the rumble natives are bound");
		return;
	}
	takeForceFeedback(pad);
	checkNumber("canRumble of the XInput pad", JNI_TRUE, canRumble(env(), NULL, id));
	checkNumber("rumble taken by XInput", JNI_TRUE, rumble(env(), NULL, id, 60000, 20000, 60000));
	check(waitForForceFeedback(pad, &seen, [](const std::vector<FfEntry> & entries) {
		return rumbling(entries, NULL, NULL);
	}), "the kernel pad gets a rumble effect uploaded and played");
	rumbling(seen, &strong, &weak);
	checkNumber("its strong magnitude (the low-frequency, left motor)", 60000, strong);
	checkNumber("its weak magnitude (the high-frequency, right motor)", 20000, weak);

	rumble(env(), NULL, id, 0, 0, 0);
	check(waitForForceFeedback(pad, &seen, stopped), "stopping reaches the kernel pad");

	rumble(env(), NULL, id, 30000, 30000, 300);
	check(waitForForceFeedback(pad, &seen, [](const std::vector<FfEntry> & entries) {
		return rumbling(entries, NULL, NULL);
	}), "a short rumble reaches the kernel pad");
	Sleep(1000);
	dll.processEvents(env(), NULL);
	expectCalls("processEvents after the short rumble's end", {}, dll.processEvents);
	check(waitForForceFeedback(pad, &seen, stopped), "the next processEvents after its end stops it");

	rumble(env(), NULL, id, 30000, 30000, 60000);
	check(waitForForceFeedback(pad, &seen, [](const std::vector<FfEntry> & entries) {
		return rumbling(entries, NULL, NULL);
	}), "a long rumble reaches the kernel pad");
}

/* Each native from a second thread: refused there with IllegalStateException,
   and nothing changed for the owner, who then sees the press made before. */
static void checkThreadRule(const Pad & pad, jint id) {
	jint numDevices = -1;
	size_t thrownBefore = jvm->thrown.size();

	/* Pressed and shown by XInput first, so that a refused call that polled
	   anyway would take the press away from the owner. */
	sendEvent(pad, EV_KEY_TYPE, KEY_B, 1);
	if (!waitForState(0, [](const XINPUT_GAMEPAD & gamepad) { return (gamepad.wButtons & XINPUT_GAMEPAD_B) != 0; })) {
		giveUp("XInput never showed B pressed");
	}
	jvm->runOnThread(1, [&](JNIEnv * other) {
		dll.init(other, NULL);
		jvm->returnToJava();
		dll.detectDevices(other, NULL);
		jvm->returnToJava();
		dll.processEvents(other, NULL);
		jvm->returnToJava();
		numDevices = dll.numDevices(other, NULL);
		jvm->returnToJava();
		dll.shutdown(other, NULL);
		jvm->returnToJava();
	});
	bool refused = jvm->thrown.size() == thrownBefore + 5;
	for (size_t index = thrownBefore; refused && index < jvm->thrown.size(); index++) {
		refused = jvm->thrown[index].className == "java/lang/IllegalStateException"
			&& jvm->thrown[index].thread == 1;
	}
	check(refused, "each native from a second thread throws IllegalStateException there");
	checkNumber("numDevices from a second thread", 0, numDevices);
	check(jvm->upcalls.empty(), "a second thread's calls make no Java call");
	checkNumber("numDevices on the owner's thread after them", 1, dll.numDevices(env(), NULL));
	expectCalls("the owner's processEvents then reports the press", { exactly(downCall(id, 11)) },
		dll.processEvents);
	sendEvent(pad, EV_KEY_TYPE, KEY_B, 0);
	expectCalls("and its release", { exactly(upCall(id, 11)) }, dll.processEvents);
}

static void runTest(void) {
	connectDevices();
	ask("hello");

	/* Present before init: wine's services start with the program. */
	Pad first = makePad(1);
	if (!waitForPads(1, FIRST_PAD_SECONDS)) {
		giveUp("XInput never showed the first pad");
	}
	checkNumber("user index of the first pad", 0, firstReport(first));
	/* The jar's class, with the device and rumble natives. */
	jvm->declaresDeviceNatives = true;
	loadStickwire();
	std::vector<Expected> attach = attachCalls(0, 0);
	dll.init(env(), NULL);
	expectCalls("init attaches the pad plugged in before it", attach, dll.processEvents);
	checkNumber("numDevices after init", 1, dll.numDevices(env(), NULL));
	expectCalls("an idle pad makes no call", {}, dll.processEvents);

	pressEachButton(first, 0);
	moveSticks(first, 0, 0);
	pullTriggers(first, 0);
	checkThreadRule(first, 0);
	checkRumble(first, 0);

	/* A second pad, held when the DLL attaches it: a new identifier, the
	   held state reported after the attach, and its A is button 10 too. */
	Pad second = makePad(2, 16384);
	if (!waitForPads(2, HOT_PLUG_SECONDS)) {
		giveUp("XInput never showed the hot-plugged pad");
	}
	DWORD secondIndex = firstReport(second);
	sendEvent(second, EV_KEY_TYPE, KEY_A, 1);
	check(waitForState(secondIndex, [](const XINPUT_GAMEPAD & gamepad) {
		return (gamepad.wButtons & XINPUT_GAMEPAD_A) != 0 && gamepad.sThumbLX == 16384;
	}), "XInput shows the second pad's A held and its stick where it is");
	attach = attachCalls(1, secondIndex);
	expectCalls("detectDevices attaches the hot-plugged pad, then its held state", attach,
		dll.detectDevices);
	sendEvent(second, EV_KEY_TYPE, KEY_A, 0);
	expectCalls("the second pad's A released", { exactly(upCall(1, 10)) }, dll.processEvents);
	sendEvent(second, EV_KEY_TYPE, KEY_A, 1);
	expectCalls("the second pad's A pressed", { exactly(downCall(1, 10)) }, dll.processEvents);
	/* Let go first: the kernel releases a removed device's keys, which may
	   or may not reach XInput before the removal. */
	sendEvent(second, EV_KEY_TYPE, KEY_A, 0);
	expectCalls("and released again", { exactly(upCall(1, 10)) }, dll.processEvents);

	unplug(second);
	expectCalls("processEvents removes the unplugged pad", { exactly(removeCall(1)) }, dll.processEvents);
	checkNumber("numDevices after the removal", 1, dll.numDevices(env(), NULL));

	Pad third = makePad(3);
	if (!waitForPads(2, HOT_PLUG_SECONDS)) {
		giveUp("XInput never showed the third pad");
	}
	expectCalls("detectDevices attaches a third pad", attachCalls(2, firstReport(third)), dll.detectDevices);
	unplug(third);
	if (!waitForPads(1, HOT_PLUG_SECONDS)) {
		giveUp("XInput still shows the unplugged third pad");
	}
	expectCalls("detectDevices removes the unplugged pad", { exactly(removeCall(2)) }, dll.detectDevices);

	dll.shutdown(env(), NULL);
	check(jvm->upcalls.empty(), "shutdown makes no Java call");
	std::vector<FfEntry> seen;
	check(waitForForceFeedback(first, &seen, stopped), "shutdown stops the first pad's long rumble");
	checkNumber("numDevices after shutdown", 0, dll.numDevices(env(), NULL));
	attach = attachCalls(3, 0);
	dll.init(env(), NULL);
	expectCalls("init again attaches the first pad under a new identifier", attach, dll.processEvents);

	/* Four pads, and a fifth that XInput has no user index for. The DLL
	   numbers new pads in user index order. */
	Pad more[3];
	for (int index = 0; index < 3; index++) {
		more[index] = makePad(4 + index);
		if (!waitForPads(2 + index, HOT_PLUG_SECONDS)) {
			giveUp("XInput never showed a hot-plugged pad");
		}
		firstReport(more[index]);
	}
	std::vector<Expected> attaches;
	for (DWORD userIndex = 1; userIndex < 4; userIndex++) {
		std::vector<Expected> calls = attachCalls((jint) (3 + userIndex), userIndex);
		attaches.insert(attaches.end(), calls.begin(), calls.end());
	}
	expectCalls("detectDevices attaches three more pads", attaches, dll.detectDevices);
	/* Longer than a hot-plugged pad takes to show (0.3 to 2.5 s here). */
	makePad(7);
	Sleep(5000);
	checkNumber("pads XInput shows with five plugged in", 4, connectedCount());
	expectCalls("detectDevices with a fifth pad plugged in: no call", {}, dll.detectDevices);
	checkNumber("numDevices with five pads plugged in", 4, dll.numDevices(env(), NULL));
	sendEvent(more[2], EV_KEY_TYPE, KEY_Y, 1);
	if (!waitForState(0, [](const XINPUT_GAMEPAD &) { return userIndexHolding(XINPUT_GAMEPAD_Y) >= 0; })) {
		giveUp("XInput never showed the last pad's Y");
	}
	expectCalls("the last pad's Y", { exactly(downCall(3 + userIndexHolding(XINPUT_GAMEPAD_Y), 13)) },
		dll.processEvents);

	dll.shutdown(env(), NULL);
	check(jvm->upcalls.empty(), "shutdown with four pads makes no Java call");
	checkNumber("DeleteGlobalRef calls", 2, jvm->deleteGlobalRefs);
}

/* ---- benchmark ---- */

/* Nanoseconds per call of body, timed over a round of about millis. */
template <typename Body>
static double timePerCall(int millis, Body body) {
	long long calls = 0;
	double start = seconds();
	double now = start;

	while (now - start < millis / 1000.0) {
		for (int index = 0; index < 64; index++) {
			body();
		}
		calls += 64;
		now = seconds();
	}
	return (now - start) * 1e9 / (double) calls;
}

static double median(std::vector<double> values) {
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

/* Idle processEvents against XInputGetState of the same user indexes, in
   alternating rounds, with numDevices for what any call through the JNI
   export costs; the medians are printed. */
static void benchIdle(int pads) {
	std::vector<double> library, xinput, bridge;
	XINPUT_STATE state;

	check(jvm->upcalls.empty(), "no Java call before the idle rounds");
	for (int round = 0; round < 15; round++) {
		library.push_back(timePerCall(100, [] { dll.processEvents(env(), NULL); }));
		xinput.push_back(timePerCall(100, [&] {
			for (DWORD userIndex = 0; userIndex < (DWORD) pads; userIndex++) {
				XInputGetState(userIndex, &state);
			}
		}));
		bridge.push_back(timePerCall(100, [] { dll.numDevices(env(), NULL); }));
		/* The fake JVM notes every GetEnv; the rounds must not grow it without bound. */
		jvm->versionsAsked.clear();
	}
	double ours = median(library);
	double theirs = median(xinput);
	checkNumber("Java calls in the idle rounds", 0, (long long) jvm->upcalls.size());
	printf("wine-bench: idle pads=%d stickwire_ns=%.1f xinput_ns=%.1f ratio=%.3f bridge_ns=%.1f\n", pads,
		ours, theirs, ours / theirs, median(bridge));
}

static void runBench(void) {
	connectDevices();
	ask("hello");
	Pad first = makePad(1);
	if (!waitForPads(1, FIRST_PAD_SECONDS)) {
		giveUp("XInput never showed the first pad");
	}
	firstReport(first);
	loadStickwire();
	dll.init(env(), NULL);
	checkNumber("numDevices", 1, dll.numDevices(env(), NULL));
	Sleep(500);
	dll.processEvents(env(), NULL);
	jvm->upcalls.clear();
	benchIdle(1);
	for (int number = 2; number <= 4; number++) {
		Pad pad = makePad(number);
		if (!waitForPads(number, HOT_PLUG_SECONDS)) {
			giveUp("XInput never showed a hot-plugged pad");
		}
		firstReport(pad);
	}
	dll.detectDevices(env(), NULL);
	checkNumber("numDevices", 4, dll.numDevices(env(), NULL));
	Sleep(500);
	dll.processEvents(env(), NULL);
	jvm->upcalls.clear();
	benchIdle(4);
	dll.shutdown(env(), NULL);
}

int main(int argc, char ** argv) {
	const char * mode = argc > 1 ? argv[1] : "";

	setvbuf(stdout, NULL, _IONBF, 0);
	if (strcmp(mode, "test") != 0 && strcmp(mode, "bench") != 0) {
		printf("usage: real-xinput.exe test|bench\n");
		return 2;
	}
	FakeJvm fake;
	jvm = &fake;
	if (strcmp(mode, "test") == 0) {
		runTest();
	} else {
		runBench();
	}
	for (const std::string & what : fake.violations) {
		printf("FAIL: JNI misuse: %s\n", what.c_str());
		failures++;
	}
	if (failures != 0) {
		printf("%d check(s) failed\n", failures);
		return 1;
	}
	printf("all checks passed (%s)\n", mode);
	return 0;
}
