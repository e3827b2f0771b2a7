/*
 * libFuzzer target for the XInput backend over the XInput stand-in. The input
 * is a program of operations: controllers come and go at the four user
 * indexes, result codes and states change, the application calls the six
 * operations, allocations fail, and callbacks react from inside (halt the
 * delivery, shut down, detect, poll, change the controllers). Every callback
 * and every step is checked against a shadow model kept from the callbacks:
 * what was delivered must add up to the record states, and after a call that
 * nothing disturbed, to what the controllers report.
 *
 * The opcodes below are also written by gen_corpus.py; keep the two in step.
 */
#include <windows.h>
#include <xinput.h>

#include <math.h>
#include <string.h>

#include <map>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "Gamepad_windows_private.h"
#include "alloc_hooks.h"
#include "fuzz_callbacks.h"
#include "fuzz_common.h"
#include "xinput_standin.h"

namespace {

enum Op {
	OP_CONNECT,
	OP_DISCONNECT,
	OP_STATE_RESULT,
	OP_CAPABILITIES_RESULT,
	OP_BUTTONS,
	OP_TRIGGERS,
	OP_LEFT_STICK,
	OP_RIGHT_STICK,
	OP_WHOLE_STATE,
	OP_PACKET_NUMBER,
	OP_INIT,
	OP_DETECT,
	OP_PROCESS,
	OP_SHUTDOWN,
	OP_FAIL_ALLOCATION,
	OP_REACTION,
	OP_REGISTER,
	OP_COUNTER,
	OP_COUNT
};

/* What a callback does once its checks have passed. */
/* After the common ones of fuzz_callbacks.h. */
enum Reaction {
	REACT_RESTART = REACT_COMMON_COUNT,
	REACT_DISCONNECT,
	REACT_CONNECT,
	REACT_STATE_RESULT,
	REACT_BUTTONS,
	REACT_COUNT
};

const int NUM_BUTTONS = 14;
const int NUM_AXES = 6;
const DWORD NOT_CONNECTED = 1167;

/* A reaction's target is a user index, its argument a button mask or result code. */
void runReaction(const PendingReaction<uint16_t> & reaction);

/* What the harness told the stand-in, since it has no getters for results. */
DWORD stateResult[XUSER_MAX_COUNT];
DWORD capabilitiesResult[XUSER_MAX_COUNT];

std::map<uint32_t, Shadow> shadows;
ReactionQueue<uint16_t> reactions = {{}, runReaction};
bool started;
/* False while some kind of callback is unregistered: the states then change
   unseen, so shadow comparisons wait for the next resynchronisation. */
bool synced;
bool reactionFired;
unsigned callbacksInOp;
/* Identifiers never restart within the process, so this spans iterations. */
int64_t lastAttachedID = -1;

DWORD userIndexOf(const struct Gamepad_device * device) {
	return ((const struct XInputDeviceData *) device->privateData)->userIndex;
}

WORD buttonMask(int button) {
	return (WORD) (1u << (button < 10 ? button : button + 2));
}

float axisValue(const XINPUT_GAMEPAD & pad, int axis) {
	switch (axis) {
	case 0: return (float) pad.sThumbLX / 32767.0f;
	case 1: return (float) pad.sThumbLY / 32767.0f;
	case 2: return (float) pad.sThumbRX / 32767.0f;
	case 3: return (float) pad.sThumbRY / 32767.0f;
	case 4: return (float) pad.bLeftTrigger / 255.0f;
	default: return (float) pad.bRightTrigger / 255.0f;
	}
}

/* True when an axis value is one the layout can produce for that axis. */
bool possibleAxisValue(int axis, float value) {
	if (!isfinite(value)) {
		return false;
	}
	if (axis < 4) {
		long raw = lroundf(value * 32767.0f);
		return raw >= -32768 && raw <= 32767 && (float) raw / 32767.0f == value;
	}
	long raw = lroundf(value * 255.0f);
	return raw >= 0 && raw <= 255 && (float) raw / 255.0f == value;
}

/* List shape, fixed fields and one record per user index; holds at every moment. */
void checkList() {
	uint32_t count = Gamepad_numDevices();
	bool seen[XUSER_MAX_COUNT] = {false, false, false, false};

	FUZZ_CHECK(count <= XUSER_MAX_COUNT, "%u devices listed", count);
	FUZZ_CHECK(Gamepad_deviceAtIndex(count) == NULL, "a record past the end");
	FUZZ_CHECK(started || count == 0, "%u devices listed while stopped", count);
	for (uint32_t index = 0; index < count; index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);

		FUZZ_CHECK(device != NULL, "no record at position %u of %u", index, count);
		FUZZ_CHECK(device->numButtons == NUM_BUTTONS && device->numAxes == NUM_AXES, "layout %u/%u", device->numButtons, device->numAxes);
		FUZZ_CHECK(device->vendorID == 0 && device->productID == 0, "vendor or product set");
		FUZZ_CHECK(strcmp(device->description, "XInput Gamepad") == 0, "description %s", device->description);
		DWORD userIndex = userIndexOf(device);
		FUZZ_CHECK(userIndex < XUSER_MAX_COUNT, "user index %lu", (unsigned long) userIndex);
		FUZZ_CHECK(!seen[userIndex], "two records for user index %lu", (unsigned long) userIndex);
		seen[userIndex] = true;
		for (int axis = 0; axis < NUM_AXES; axis++) {
			FUZZ_CHECK(possibleAxisValue(axis, device->axisStates[axis]), "axis %d holds %g", axis, device->axisStates[axis]);
		}
	}
}

Shadow * shadowOf(const struct Gamepad_device * device) {
	auto found = shadows.find(device->deviceID);
	return found == shadows.end() ? NULL : &found->second;
}

/* Outside callbacks: the list, and the shadows against the records. */
void checkModel() {
	checkList();
	checkShadows(shadows, synced);
}

/* ---- Operations, shared by the program and the reactions ---- */

void doInit() {
	started = true;
	Gamepad_init();
}

void doShutdown() {
	Gamepad_shutdown();
	started = false;
	/* Shutdown frees the records without notifications. */
	shadows.clear();
}

DWORD resultCode(uint8_t selector, uint16_t argument) {
	switch (selector % 4) {
	case 0: return 0;
	case 1: return NOT_CONNECTED;
	case 2: return 1 + argument; /* some other failure, maybe 1167 itself */
	default: return 0x80000000u | argument;
	}
}

void setStateResult(DWORD userIndex, DWORD result) {
	stateResult[userIndex] = result;
	XInputStandin_setStateResult(userIndex, result);
}

void setCapabilitiesResult(DWORD userIndex, DWORD result) {
	capabilitiesResult[userIndex] = result;
	XInputStandin_setCapabilitiesResult(userIndex, result);
}

void runReaction(const PendingReaction<uint16_t> & reaction) {
	DWORD userIndex = reaction.target % XUSER_MAX_COUNT;

	reactionFired = true;
	if (runCommonReaction(reaction.action % REACT_COUNT)) {
		return;
	}
	switch (reaction.action % REACT_COUNT) {
	case REACT_RESTART: doShutdown(); doInit(); break;
	case REACT_DISCONNECT:
		setStateResult(userIndex, NOT_CONNECTED);
		setCapabilitiesResult(userIndex, NOT_CONNECTED);
		break;
	case REACT_CONNECT:
		setStateResult(userIndex, 0);
		setCapabilitiesResult(userIndex, 0);
		break;
	case REACT_STATE_RESULT:
		setStateResult(userIndex, resultCode((uint8_t) reaction.argument, reaction.argument >> 8));
		break;
	case REACT_BUTTONS: XInputStandin_setButtons(userIndex, reaction.argument); break;
	}
}

/* ---- Callbacks ---- */

/* Checks common to every callback: delivery allowed, the record listed and well formed. */
void enterCallback(Kind kind, struct Gamepad_device * device, void * context) {
	callbacksInOp++;
	checkCallbackEntry(kind, device, context, true);
	checkList();
}

void onAttach(struct Gamepad_device * device, void * context) {
	enterCallback(KIND_ATTACH, device, context);
	FUZZ_CHECK((int64_t) device->deviceID > lastAttachedID, "identifier %u after %lld", device->deviceID, (long long) lastAttachedID);
	lastAttachedID = device->deviceID;
	FUZZ_CHECK(shadowOf(device) == NULL, "device %u announced twice", device->deviceID);
	/* The record starts at rest; what the pad holds follows as ordinary reports. */
	for (int button = 0; button < NUM_BUTTONS; button++) {
		FUZZ_CHECK(!device->buttonStates[button], "device %u button %d held at its attach", device->deviceID, button);
	}
	for (int axis = 0; axis < NUM_AXES; axis++) {
		FUZZ_CHECK(device->axisStates[axis] == 0.0f, "device %u axis %d at %g at its attach",
			device->deviceID, axis, device->axisStates[axis]);
	}
	shadows[device->deviceID] = shadowFromRecord(device);
	reactions.runNext();
}

void onRemove(struct Gamepad_device * device, void * context) {
	enterCallback(KIND_REMOVE, device, context);
	FUZZ_CHECK(!synced || shadowOf(device) != NULL, "removal of device %u, never announced or removed twice", device->deviceID);
	shadows.erase(device->deviceID);
	reactions.runNext();
}

void onButton(Kind kind, struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	bool down = kind == KIND_DOWN;

	enterCallback(kind, device, context);
	FUZZ_CHECK(buttonID < NUM_BUTTONS, "button %u", buttonID);
	FUZZ_CHECK(isfinite(timestamp), "timestamp %g", timestamp);
	/* The record still shows the button's previous state. */
	FUZZ_CHECK(device->buttonStates[buttonID] != down, "device %u button %u %s while the record already says so",
		device->deviceID, buttonID, down ? "down" : "up");
	Shadow * shadow = shadowOf(device);
	if (synced) {
		FUZZ_CHECK(shadow != NULL, "button of device %u, never announced", device->deviceID);
		FUZZ_CHECK(shadow->buttons[buttonID] != down, "device %u button %u %s twice", device->deviceID, buttonID, down ? "down" : "up");
	}
	if (shadow != NULL) {
		shadow->buttons[buttonID] = down;
	}
	reactions.runNext();
}

void onAxis(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context) {
	enterCallback(KIND_AXIS, device, context);
	FUZZ_CHECK(axisID < NUM_AXES, "axis %u", axisID);
	FUZZ_CHECK(isfinite(timestamp), "timestamp %g", timestamp);
	FUZZ_CHECK(possibleAxisValue((int) axisID, value), "axis %u value %g", axisID, value);
	FUZZ_CHECK(possibleAxisValue((int) axisID, lastValue), "axis %u previous value %g", axisID, lastValue);
	/* Only changed raw fields are reported, and distinct raw values scale apart. */
	FUZZ_CHECK(value != lastValue, "axis %u reported without a change (%g)", axisID, value);
	/* The record already holds the new value. */
	FUZZ_CHECK(device->axisStates[axisID] == value, "axis %u: record %g, reported %g", axisID, device->axisStates[axisID], value);
	Shadow * shadow = shadowOf(device);
	if (synced) {
		FUZZ_CHECK(shadow != NULL, "axis of device %u, never announced", device->deviceID);
		FUZZ_CHECK(shadow->axes[axisID] == lastValue, "device %u axis %u: previous %g, last delivered %g",
			device->deviceID, axisID, lastValue, shadow->axes[axisID]);
	}
	if (shadow != NULL) {
		shadow->axes[axisID] = value;
	}
	reactions.runNext();
}

void registerKind(int kind, int mode) {
	if (!setCallback(kind, mode)) {
		synced = false;
	}
}

/* ---- Checks of calls nothing disturbed ---- */

struct Listing {
	bool present[XUSER_MAX_COUNT];
};

Listing listing() {
	Listing result = {{false, false, false, false}};

	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		result.present[userIndexOf(Gamepad_deviceAtIndex(index))] = true;
	}
	return result;
}

/* A record's states equal what its controller reports. */
void checkMatchesController(const struct Gamepad_device * device) {
	DWORD userIndex = userIndexOf(device);
	XINPUT_STATE state = XInputStandin_state(userIndex);

	for (int button = 0; button < NUM_BUTTONS; button++) {
		bool pressed = (state.Gamepad.wButtons & buttonMask(button)) != 0;
		FUZZ_CHECK(device->buttonStates[button] == pressed, "user index %lu button %d: record %d, controller %d",
			(unsigned long) userIndex, button, device->buttonStates[button], pressed);
	}
	for (int axis = 0; axis < NUM_AXES; axis++) {
		FUZZ_CHECK(device->axisStates[axis] == axisValue(state.Gamepad, axis), "user index %lu axis %d: record %g, controller %g",
			(unsigned long) userIndex, axis, device->axisStates[axis], axisValue(state.Gamepad, axis));
	}
}

/* A detection pass lists exactly the connected controllers it could read,
   and a new record holds what its controller reported at once. */
void checkDetected(const Listing & before) {
	Listing after = listing();

	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);

		if (!before.present[userIndexOf(device)]) {
			checkMatchesController(device);
		}
	}

	for (DWORD userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		bool expected = capabilitiesResult[userIndex] == 0 && (before.present[userIndex] || stateResult[userIndex] == 0);

		FUZZ_CHECK(after.present[userIndex] == expected, "user index %lu listed %d, expected %d (capabilities %lu, state %lu)",
			(unsigned long) userIndex, after.present[userIndex], expected,
			(unsigned long) capabilitiesResult[userIndex], (unsigned long) stateResult[userIndex]);
	}
}

/* A poll leaves every readable controller's record equal to what it reports. */
void checkPolled() {
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);
		DWORD userIndex = userIndexOf(device);

		FUZZ_CHECK(stateResult[userIndex] != NOT_CONNECTED, "user index %lu reads as unplugged and stays listed", (unsigned long) userIndex);
		if (stateResult[userIndex] == 0) {
			checkMatchesController(device);
		}
	}
}

/* One application call, checked in full when nothing (a reaction, an
   allocation failure, a halt) got in its way. */
void applicationCall(int op, bool keepHalt) {
	bool haltedAtEntry = enterApplicationCall(keepHalt);
	bool wasStarted = started;
	int failedBefore = allocHooks_failureFired();
	Listing before = listing();

	reactionFired = false;
	callbacksInOp = 0;
	switch (op) {
	case OP_INIT: doInit(); break;
	case OP_DETECT: Gamepad_detectDevices(); break;
	case OP_PROCESS: Gamepad_processEvents(); break;
	default: doShutdown(); break;
	}
	checkModel();

	bool undisturbed = !reactionFired && !(allocHooks_failureFired() && !failedBefore) && !Gamepad_deliveryHalted;
	if (haltedAtEntry) {
		FUZZ_CHECK(callbacksInOp == 0, "%u callbacks while halted", callbacksInOp);
	}
	if (!undisturbed || haltedAtEntry) {
		return;
	}
	if (op == OP_DETECT && started) {
		checkDetected(before);
	} else if (op == OP_INIT) {
		if (wasStarted) {
			FUZZ_CHECK(callbacksInOp == 0, "a second init made %u callbacks", callbacksInOp);
		} else {
			checkDetected(before);
		}
	} else if (op == OP_PROCESS && started) {
		checkPolled();
	}
}

void startIteration() {
	doShutdown();
	XInputStandin_reset();
	Gamepad_deliveryHalted = false;
	for (DWORD userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		stateResult[userIndex] = NOT_CONNECTED;
		capabilitiesResult[userIndex] = NOT_CONNECTED;
	}
	reactions.clear();
	for (int kind = 0; kind < KIND_COUNT; kind++) {
		registerKind(kind, 0);
	}
	synced = true;
	allocHooks_reset();
}

void finishIteration() {
	reactions.clear();
	Gamepad_deliveryHalted = false;
	doShutdown();
	allocHooks_failNth(0);
	FUZZ_CHECK(allocHooks_liveBlocks() == 0, "%ld heap blocks left after shutdown", allocHooks_liveBlocks());
	FUZZ_CHECK(Gamepad_numDevices() == 0, "devices listed after shutdown");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
	FuzzInput input = {data, size, 0};

	startIteration();
	while (input.more()) {
		uint8_t opByte = input.u8();
		int op = (opByte & 0x7f) % OP_COUNT;
		bool keepHalt = (opByte & 0x80) != 0;
		DWORD userIndex = input.below(XUSER_MAX_COUNT);

		switch (op) {
		case OP_CONNECT:
			setStateResult(userIndex, 0);
			setCapabilitiesResult(userIndex, 0);
			break;
		case OP_DISCONNECT:
			setStateResult(userIndex, NOT_CONNECTED);
			setCapabilitiesResult(userIndex, NOT_CONNECTED);
			break;
		case OP_STATE_RESULT: {
			uint8_t selector = input.u8();
			setStateResult(userIndex, resultCode(selector, input.u16()));
			break;
		}
		case OP_CAPABILITIES_RESULT: {
			uint8_t selector = input.u8();
			setCapabilitiesResult(userIndex, resultCode(selector, input.u16()));
			break;
		}
		case OP_BUTTONS: XInputStandin_setButtons(userIndex, input.u16()); break;
		case OP_TRIGGERS: {
			BYTE left = input.u8();
			XInputStandin_setTriggers(userIndex, left, input.u8());
			break;
		}
		case OP_LEFT_STICK: {
			SHORT x = (SHORT) input.u16();
			XInputStandin_setLeftStick(userIndex, x, (SHORT) input.u16());
			break;
		}
		case OP_RIGHT_STICK: {
			SHORT x = (SHORT) input.u16();
			XInputStandin_setRightStick(userIndex, x, (SHORT) input.u16());
			break;
		}
		case OP_WHOLE_STATE: {
			XINPUT_STATE state;
			state.dwPacketNumber = input.u32();
			state.Gamepad.wButtons = input.u16();
			state.Gamepad.bLeftTrigger = input.u8();
			state.Gamepad.bRightTrigger = input.u8();
			state.Gamepad.sThumbLX = (SHORT) input.u16();
			state.Gamepad.sThumbLY = (SHORT) input.u16();
			state.Gamepad.sThumbRX = (SHORT) input.u16();
			state.Gamepad.sThumbRY = (SHORT) input.u16();
			XInputStandin_setState(userIndex, &state);
			break;
		}
		case OP_PACKET_NUMBER: XInputStandin_setPacketNumber(userIndex, input.u32()); break;
		case OP_INIT:
		case OP_DETECT:
		case OP_PROCESS:
		case OP_SHUTDOWN:
			applicationCall(op, keepHalt);
			break;
		case OP_FAIL_ALLOCATION: allocHooks_failNth(1 + input.below(8)); break;
		case OP_REACTION: {
			uint8_t action = input.u8();
			reactions.add(action, (uint8_t) userIndex, input.u16());
			break;
		}
		case OP_REGISTER: registerKind((int) userIndex + (input.u8() & 1), input.below(3)); break;
		default: {
			/* Kept small: the stand-in adds the step to the counter unchecked. */
			LONGLONG counter = input.u32();
			XInputStandin_setCounter(counter);
			XInputStandin_setCounterStep(input.u8());
			break;
		}
		}
	}
	finishIteration();
	return 0;
}
