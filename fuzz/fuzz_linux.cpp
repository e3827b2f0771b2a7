/*
 * libFuzzer target for the Linux evdev backend over the scripted fake
 * kernel. The input is a program: event nodes with random names, keys, axes
 * and properties appear and disappear, devices send events (also past the
 * read buffer, SYN_DROPPED, autorepeat, unknown types), state changes unseen,
 * reads fail, permissions and the inotify watch change, the application calls
 * the six operations, allocations fail, and callbacks react from inside.
 * Checked throughout: the list is in identifier order with one record per
 * node, every record has the layout its node calls for, axis values are in
 * range, what the callbacks delivered adds up to the record states (a record
 * is at rest when announced, its held state follows as input), a
 * detection nothing disturbed lists exactly the controller nodes, and at the
 * end no heap block and no descriptor is left and no call used a closed one.
 *
 * The opcodes below are also written by gen_corpus.py; keep the two in step.
 */
#include <linux/input.h>

#include <errno.h>
#include <math.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "Gamepad_linux_private.h"
#include "alloc_hooks.h"
#include "fake_kernel.h"
#include "fuzz_callbacks.h"
#include "fuzz_common.h"

namespace {

enum Op {
	OP_ADD_NODE,
	OP_REMOVE_NODE,
	OP_EVENT,
	OP_BURST,
	OP_SET_STATE,
	OP_FAIL_READ,
	OP_DENY,
	OP_INOTIFY,
	OP_INIT,
	OP_DETECT,
	OP_PROCESS,
	OP_SHUTDOWN,
	OP_FAIL_ALLOCATION,
	OP_REACTION,
	OP_REGISTER,
	OP_COUNT
};

/* After the common ones of fuzz_callbacks.h. */
enum Reaction {
	REACT_RESTART = REACT_COMMON_COUNT,
	REACT_REMOVE_NODE,
	REACT_ADD_PAD,
	REACT_EVENT,
	REACT_FAIL_READ,
	REACT_COUNT
};

const unsigned int NODE_NUMBERS[] = {0, 1, 2, 3, 4, 5, 6, 7, 1023, 1024};
const size_t NUM_NODE_NUMBERS = sizeof(NODE_NUMBERS) / sizeof(NODE_NUMBERS[0]);

struct AbsModel {
	int32_t minimum;
	int32_t maximum;
};

/* What the harness told the fake kernel about one node. */
struct NodeModel {
	bool present = false;
	bool denied = false;
	/* A read error was scripted: the record may go at any later poll, and
	   the node comes back only when the watch sees a change after that, a
	   moment the harness cannot tell; such a node is left out of the
	   detection check until it is made anew. */
	bool readFailed = false;
	std::set<int> keys;
	std::map<int, AbsModel> abs;
	std::set<int> properties;
	std::string name;
	bool hasName = false;
};

/* The layout a record must have, taken when it is announced. */
struct Expected {
	unsigned int nodeNumber;
	uint32_t numButtons;
	std::vector<bool> hatAxes;
	std::string description;
};

/* A reaction's target picks a node number, its argument an event's bytes or a read error. */
void runReaction(const PendingReaction<uint32_t> & reaction);

std::map<unsigned int, NodeModel> nodes;
std::map<uint32_t, Expected> expected;
std::map<uint32_t, Shadow> shadows;
ReactionQueue<uint32_t> reactions = {{}, runReaction};
bool started;
bool synced;
bool reactionFired;
bool failureArmed;
bool failureFiredInOp;
long eventSeconds;
/* Identifiers never restart within the process, so this spans iterations. */
int64_t lastAttachedID = -1;

unsigned int nodeOf(const struct Gamepad_device * device) {
	return ((const struct EvdevDeviceData *) device->privateData)->nodeNumber;
}

int32_t interestingInt(FuzzInput & input) {
	switch (input.u8() % 10) {
	case 0: return 0;
	case 1: return 1;
	case 2: return -1;
	case 3: return 255;
	case 4: return INT32_MIN;
	case 5: return INT32_MAX;
	case 6: return -32768;
	case 7: return 32767;
	case 8: return (int8_t) input.u8();
	default: return (int32_t) input.u32();
	}
}

int keyCode(FuzzInput & input) {
	static const int codes[] = {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TRIGGER, BTN_THUMBR,
		BTN_DPAD_UP, BTN_DPAD_RIGHT, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40, BTN_MISC, BTN_LEFT,
		BTN_TASK, BTN_TOUCH, BTN_TOOL_PEN, BTN_TOOL_QUADTAP, KEY_A, KEY_MAX, BTN_START, BTN_MODE};
	uint8_t selector = input.u8();

	return selector < 200 ? codes[selector % (sizeof(codes) / sizeof(codes[0]))] : input.u16() % KEY_CNT;
}

int absCode(FuzzInput & input) {
	static const int codes[] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y,
		ABS_HAT3Y, ABS_MISC, ABS_RESERVED, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MAX};
	uint8_t selector = input.u8();

	return selector < 200 ? codes[selector % (sizeof(codes) / sizeof(codes[0]))] : input.u8() % ABS_CNT;
}

unsigned int nodeNumber(FuzzInput & input) {
	return NODE_NUMBERS[input.u8() % NUM_NODE_NUMBERS];
}

/* The backend's rule, written again from its description: which nodes are game controllers. */
bool isController(const NodeModel & node) {
	auto key = [&](int low, int high) {
		for (int code : node.keys) {
			if (code >= low && code <= high) {
				return true;
			}
		}
		return false;
	};
	if (node.properties.count(INPUT_PROP_ACCELEROMETER)) {
		return false;
	}
	if (key(BTN_DIGI, BTN_TOOL_QUADTAP) || node.properties.count(INPUT_PROP_DIRECT) || node.properties.count(INPUT_PROP_POINTER)) {
		return false;
	}
	if (key(BTN_JOYSTICK, BTN_THUMBR) || key(BTN_DPAD_UP, BTN_DPAD_RIGHT) || key(BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40)) {
		return true;
	}
	bool axis = !node.abs.empty() && node.abs.begin()->first < ABS_MT_SLOT;
	return axis && !key(KEY_ESC, BTN_MISC - 1) && !key(BTN_LEFT, BTN_TASK);
}

Expected layoutOf(unsigned int number, const NodeModel & node) {
	Expected layout;

	layout.nodeNumber = number;
	layout.numButtons = 0;
	/* Every key but KEY_RESERVED is a button (keyboard codes numbered last). */
	for (int code : node.keys) {
		layout.numButtons += code != KEY_RESERVED && code <= KEY_MAX;
	}
	/* A hat code is a hat only with the range -1..1. */
	for (const auto & axis : node.abs) {
		if (axis.first < ABS_MT_SLOT) {
			layout.hatAxes.push_back(axis.first >= ABS_HAT0X && axis.first <= ABS_HAT3Y &&
				axis.second.minimum == -1 && axis.second.maximum == 1);
		}
	}
	/* The backend asks for at most 255 bytes of the name. */
	layout.description = node.hasName && !node.name.empty() ? node.name.substr(0, 255) : "[Unknown]";
	return layout;
}

/* ---- Kernel scripting ---- */

void addNode(unsigned int number, FuzzInput & input) {
	NodeModel & node = nodes[number];
	uint8_t nameKind = input.u8();
	uint16_t vendor = input.u16();
	uint16_t product = input.u16();

	if (node.present) {
		return;
	}
	node = NodeModel();
	node.present = true;
	node.hasName = nameKind % 4 != 0;
	if (node.hasName) {
		/* Up to 300 bytes, so that the kernel truncates; no NUL inside. */
		size_t length = nameKind % 4 == 3 ? 250 + input.below(51) : input.below(24);
		for (size_t index = 0; index < length; index++) {
			uint8_t byte = input.u8();
			node.name += byte == 0 ? '?' : (char) byte;
		}
	}
	fakeKernel_addNode(number, node.hasName ? node.name.c_str() : NULL, vendor, product);
	unsigned keys = input.below(12);
	for (unsigned index = 0; index < keys; index++) {
		int code = keyCode(input);
		node.keys.insert(code);
		fakeKernel_addKey(number, code);
	}
	unsigned axes = input.below(10);
	for (unsigned index = 0; index < axes; index++) {
		int code = absCode(input);
		int32_t minimum = interestingInt(input);
		int32_t maximum = interestingInt(input);
		int32_t value = interestingInt(input);
		node.abs[code] = AbsModel{minimum, maximum};
		fakeKernel_addAbs(number, code, minimum, maximum, value);
	}
	uint8_t properties = input.u8();
	if (properties & 1) {
		node.properties.insert(INPUT_PROP_POINTER);
		fakeKernel_addProperty(number, INPUT_PROP_POINTER);
	}
	if (properties & 2) {
		node.properties.insert(INPUT_PROP_DIRECT);
		fakeKernel_addProperty(number, INPUT_PROP_DIRECT);
	}
	if (properties & 4) {
		node.properties.insert(INPUT_PROP_ACCELEROMETER);
		fakeKernel_addProperty(number, INPUT_PROP_ACCELEROMETER);
	}
	if (properties & 8) {
		fakeKernel_addRel(number, REL_X);
	}
}

/* A typical pad, for callbacks that plug one in. */
void addPad(unsigned int number) {
	/* name "Pad", four buttons, X and Y 0..255, a hat */
	static const uint8_t bytes[] = {1, 0x5e, 0x04, 0x8e, 0x02, 3, 'P', 'a', 'd',
		4, 0, 1, 2, 3, 4, 0, 0, 3, 0, 1, 0, 3, 0, 6, 2, 1, 0, 7, 2, 1, 0, 0};
	FuzzInput input = {bytes, sizeof(bytes), 0};

	addNode(number, input);
}

void removeNode(unsigned int number) {
	NodeModel & node = nodes[number];

	if (node.present) {
		node.present = false;
		fakeKernel_removeNode(number);
	}
}

void sendEvent(unsigned int number, int type, int code, int32_t value) {
	if (nodes[number].present) {
		eventSeconds++;
		fakeKernel_event(number, type, code, value, eventSeconds, eventSeconds % 1000000);
	}
}

/* One event of a kind the fuzzer picks: mostly keys and axes the node has. */
void randomEvent(unsigned int number, FuzzInput & input) {
	NodeModel & node = nodes[number];
	uint8_t kind = input.u8();

	switch (kind % 8) {
	case 0:
	case 1: {
		int code = node.keys.empty() || kind >= 128 ? keyCode(input) : *std::next(node.keys.begin(), input.below((unsigned) node.keys.size()));
		uint8_t value = input.u8();
		sendEvent(number, EV_KEY, code, value < 200 ? value % 2 : value < 250 ? 2 : (int32_t) input.u32());
		break;
	}
	case 2:
	case 3: {
		int code = node.abs.empty() || kind >= 128 ? absCode(input) : std::next(node.abs.begin(), input.below((unsigned) node.abs.size()))->first;
		sendEvent(number, EV_ABS, code, interestingInt(input));
		break;
	}
	case 4: sendEvent(number, EV_SYN, SYN_REPORT, 0); break;
	case 5: sendEvent(number, EV_SYN, SYN_DROPPED, 0); break;
	case 6: sendEvent(number, EV_REL, REL_X, interestingInt(input)); break;
	default: sendEvent(number, input.u8() % (EV_MAX + 1), input.u16() % KEY_CNT, interestingInt(input)); break;
	}
}

void failRead(unsigned int number, uint8_t selector) {
	static const int errors[] = {EINTR, EAGAIN, EIO, ENODEV};
	int error = errors[selector % 4];

	if (!nodes[number].present) {
		return;
	}
	fakeKernel_failNextRead(number, error);
	if (error != EINTR && error != EAGAIN) {
		nodes[number].readFailed = true;
	}
}

/* ---- Checks ---- */

void checkRecord(const struct Gamepad_device * device) {
	auto found = expected.find(device->deviceID);

	if (found == expected.end()) {
		return; /* announced while its callback was unregistered */
	}
	const Expected & layout = found->second;
	FUZZ_CHECK(nodeOf(device) == layout.nodeNumber, "device %u reads node %u, announced for %u", device->deviceID, nodeOf(device), layout.nodeNumber);
	FUZZ_CHECK(device->numButtons == layout.numButtons, "device %u has %u buttons, expected %u", device->deviceID, device->numButtons, layout.numButtons);
	FUZZ_CHECK(device->numAxes == layout.hatAxes.size(), "device %u has %u axes, expected %zu", device->deviceID, device->numAxes, layout.hatAxes.size());
	FUZZ_CHECK(strcmp(device->description, layout.description.c_str()) == 0, "device %u description \"%s\", expected \"%s\"",
		device->deviceID, device->description, layout.description.c_str());
	for (uint32_t axis = 0; axis < device->numAxes; axis++) {
		float value = device->axisStates[axis];

		if (layout.hatAxes[axis]) {
			FUZZ_CHECK(value == -1.0f || value == 0.0f || value == 1.0f, "device %u hat axis %u holds %g", device->deviceID, axis, value);
		} else {
			FUZZ_CHECK(isfinite(value) && value >= -1.0f && value <= 1.0f, "device %u axis %u holds %g", device->deviceID, axis, value);
		}
	}
}

/* Identifier order, one record per node, every record as announced. */
void checkList() {
	uint32_t count = Gamepad_numDevices();
	std::set<unsigned int> seen;

	FUZZ_CHECK(started || count == 0, "%u devices listed while stopped", count);
	FUZZ_CHECK(Gamepad_deviceAtIndex(count) == NULL, "a record past the end");
	for (uint32_t index = 0; index < count; index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);

		FUZZ_CHECK(device != NULL, "no record at position %u", index);
		FUZZ_CHECK(index == 0 || Gamepad_deviceAtIndex(index - 1)->deviceID < device->deviceID, "list out of identifier order at %u", index);
		FUZZ_CHECK(seen.insert(nodeOf(device)).second, "two records for node %u", nodeOf(device));
		FUZZ_CHECK(nodeOf(device) < 1024, "a record for node %u", nodeOf(device));
		checkRecord(device);
	}
	FUZZ_CHECK(fakeKernel_badDescriptorCalls() == 0, "%d calls on descriptors that were not open", fakeKernel_badDescriptorCalls());
}

/* After a detection nothing disturbed: exactly the readable controller nodes are listed. */
void checkDetected() {
	std::set<unsigned int> listedNodes;

	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		listedNodes.insert(nodeOf(Gamepad_deviceAtIndex(index)));
	}
	for (const auto & entry : nodes) {
		const NodeModel & node = entry.second;

		/* An open record outlives a change of permissions. */
		if (node.readFailed || node.denied) {
			continue;
		}
		bool want = entry.first < 1024 && node.present && isController(node);
		FUZZ_CHECK(listedNodes.count(entry.first) == (want ? 1u : 0u), "node %u listed %d, expected %d",
			entry.first, (int) listedNodes.count(entry.first), (int) want);
	}
}

/* ---- Operations shared by the program and the reactions ---- */

void doInit() {
	started = true;
	Gamepad_init();
}

void doShutdown() {
	Gamepad_shutdown();
	started = false;
	shadows.clear();
}

void noteAllocationFailure() {
	if (failureArmed && allocHooks_failureFired()) {
		failureArmed = false;
		failureFiredInOp = true;
	}
}

void runReaction(const PendingReaction<uint32_t> & reaction) {
	unsigned int number = NODE_NUMBERS[reaction.target % NUM_NODE_NUMBERS];

	reactionFired = true;
	if (runCommonReaction(reaction.action % REACT_COUNT)) {
		return;
	}
	switch (reaction.action % REACT_COUNT) {
	case REACT_RESTART: doShutdown(); doInit(); break;
	case REACT_REMOVE_NODE: removeNode(number); break;
	case REACT_ADD_PAD: addPad(number); break;
	case REACT_EVENT: {
		uint8_t bytes[4] = {(uint8_t) reaction.argument, (uint8_t) (reaction.argument >> 8), (uint8_t) (reaction.argument >> 16), (uint8_t) (reaction.argument >> 24)};
		FuzzInput input = {bytes, sizeof(bytes), 0};
		randomEvent(number, input);
		break;
	}
	default: failRead(number, (uint8_t) reaction.argument); break;
	}
}

/* ---- Callbacks ---- */

void enterCallback(Kind kind, struct Gamepad_device * device, void * context) {
	noteAllocationFailure();
	if (fuzzTracing()) {
		fprintf(stderr, "%s device %u node %u (%u axes, %u buttons, \"%.40s\")\n", kindName(kind), device->deviceID,
			nodeOf(device), device->numAxes, device->numButtons, device->description);
	}
	checkCallbackEntry(kind, device, context, true);
	checkList();
}

void onAttach(struct Gamepad_device * device, void * context) {
	/* The layout the node calls for, before the general checks compare against it. */
	expected[device->deviceID] = layoutOf(nodeOf(device), nodes[nodeOf(device)]);
	enterCallback(KIND_ATTACH, device, context);
	FUZZ_CHECK((int64_t) device->deviceID > lastAttachedID, "identifier %u after %lld", device->deviceID, (long long) lastAttachedID);
	lastAttachedID = device->deviceID;
	FUZZ_CHECK(nodes[nodeOf(device)].present && isController(nodes[nodeOf(device)]), "node %u announced, not a present controller", nodeOf(device));
	shadows[device->deviceID] = shadowFromRecord(device);
	reactions.runNext();
}

void onRemove(struct Gamepad_device * device, void * context) {
	enterCallback(KIND_REMOVE, device, context);
	FUZZ_CHECK(!synced || shadows.count(device->deviceID), "removal of device %u, never announced or removed twice", device->deviceID);
	shadows.erase(device->deviceID);
	reactions.runNext();
}

void onButton(Kind kind, struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	bool down = kind == KIND_DOWN;

	enterCallback(kind, device, context);
	if (fuzzTracing()) {
		fprintf(stderr, "  button %u\n", buttonID);
	}
	FUZZ_CHECK(buttonID < device->numButtons, "button %u of %u", buttonID, device->numButtons);
	FUZZ_CHECK(isfinite(timestamp), "timestamp %g", timestamp);
	/* The record already shows the new state. */
	FUZZ_CHECK(device->buttonStates[buttonID] == down, "button %u %s, record says %d", buttonID, down ? "down" : "up", (int) device->buttonStates[buttonID]);
	auto found = shadows.find(device->deviceID);
	if (synced) {
		FUZZ_CHECK(found != shadows.end(), "button of device %u, never announced", device->deviceID);
		FUZZ_CHECK(found->second.buttons[buttonID] != down, "device %u button %u %s twice", device->deviceID, buttonID, down ? "down" : "up");
	}
	if (found != shadows.end()) {
		found->second.buttons[buttonID] = down;
	}
	reactions.runNext();
}

void onAxis(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context) {
	enterCallback(KIND_AXIS, device, context);
	if (fuzzTracing()) {
		fprintf(stderr, "  axis %u: %g -> %g\n", axisID, lastValue, value);
	}
	FUZZ_CHECK(axisID < device->numAxes, "axis %u of %u", axisID, device->numAxes);
	FUZZ_CHECK(isfinite(timestamp), "timestamp %g", timestamp);
	FUZZ_CHECK(value != lastValue, "axis %u reported without a change", axisID);
	FUZZ_CHECK(device->axisStates[axisID] == value, "axis %u: record %g, reported %g", axisID, device->axisStates[axisID], value);
	auto found = shadows.find(device->deviceID);
	if (synced) {
		FUZZ_CHECK(found != shadows.end(), "axis of device %u, never announced", device->deviceID);
		FUZZ_CHECK(found->second.axes[axisID] == lastValue, "device %u axis %u: previous %g, last delivered %g",
			device->deviceID, axisID, lastValue, found->second.axes[axisID]);
	}
	if (found != shadows.end()) {
		found->second.axes[axisID] = value;
	}
	reactions.runNext();
}

void registerKind(int kind, int mode) {
	if (!setCallback(kind, mode)) {
		synced = false;
	}
}

/* One application call; a detection nothing disturbed is checked in full. */
void applicationCall(int op, bool keepHalt) {
	bool haltedAtEntry = enterApplicationCall(keepHalt);
	bool wasStarted = started;

	reactionFired = false;
	failureFiredInOp = false;
	switch (op) {
	case OP_INIT: doInit(); break;
	case OP_DETECT: Gamepad_detectDevices(); break;
	case OP_PROCESS: Gamepad_processEvents(); break;
	default: doShutdown(); break;
	}
	noteAllocationFailure();
	checkList();
	checkShadows(shadows, synced);
	bool undisturbed = !haltedAtEntry && !reactionFired && !failureFiredInOp && !Gamepad_deliveryHalted && allRegistered();
	/* A second init does nothing, so only a first one detects. */
	if (undisturbed && started && (op == OP_DETECT || (op == OP_INIT && !wasStarted))) {
		checkDetected();
	}
}

void startIteration() {
	doShutdown();
	fakeKernel_reset();
	Gamepad_deliveryHalted = false;
	nodes.clear();
	expected.clear();
	reactions.clear();
	eventSeconds = 0;
	for (int kind = 0; kind < KIND_COUNT; kind++) {
		registerKind(kind, 0);
	}
	synced = true;
	failureArmed = false;
	allocHooks_reset();
}

void finishIteration() {
	reactions.clear();
	Gamepad_deliveryHalted = false;
	doShutdown();
	allocHooks_failNth(0);
	FUZZ_CHECK(allocHooks_liveBlocks() == 0, "%ld heap blocks left after shutdown", allocHooks_liveBlocks());
	FUZZ_CHECK(fakeKernel_openDescriptors() == 0, "%d descriptors left open after shutdown", fakeKernel_openDescriptors());
	FUZZ_CHECK(fakeKernel_badDescriptorCalls() == 0, "%d calls on descriptors that were not open", fakeKernel_badDescriptorCalls());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
	FuzzInput input = {data, size, 0};

	startIteration();
	while (input.more()) {
		uint8_t opByte = input.u8();
		int op = (opByte & 0x7f) % OP_COUNT;
		bool keepHalt = (opByte & 0x80) != 0;

		switch (op) {
		case OP_ADD_NODE: {
			unsigned int number = nodeNumber(input);
			addNode(number, input);
			break;
		}
		case OP_REMOVE_NODE: removeNode(nodeNumber(input)); break;
		case OP_EVENT: {
			unsigned int number = nodeNumber(input);
			randomEvent(number, input);
			break;
		}
		case OP_BURST: {
			/* More events than the backend's read buffer holds. */
			unsigned int number = nodeNumber(input);
			unsigned count = 1 + input.u8();
			uint8_t bytes[2] = {input.u8(), input.u8()};
			for (unsigned index = 0; index < count; index++) {
				uint8_t step[3] = {(uint8_t) (bytes[0] + index), (uint8_t) (index * bytes[1]), (uint8_t) index};
				FuzzInput stepInput = {step, sizeof(step), 0};
				randomEvent(number, stepInput);
				if (index % 4 == 3) {
					sendEvent(number, EV_SYN, SYN_REPORT, 0);
				}
			}
			break;
		}
		case OP_SET_STATE: {
			unsigned int number = nodeNumber(input);
			uint8_t kind = input.u8();
			if (nodes[number].present) {
				if (kind & 1) {
					fakeKernel_setState(number, EV_ABS, absCode(input), interestingInt(input));
				} else {
					fakeKernel_setState(number, EV_KEY, keyCode(input), input.u8() & 1);
				}
			}
			break;
		}
		case OP_FAIL_READ: {
			unsigned int number = nodeNumber(input);
			failRead(number, input.u8());
			break;
		}
		case OP_DENY: {
			unsigned int number = nodeNumber(input);
			bool denied = input.u8() & 1;
			if (nodes[number].present) {
				nodes[number].denied = denied;
				fakeKernel_setDenied(number, denied);
			}
			break;
		}
		case OP_INOTIFY: {
			uint8_t flags = input.u8();
			fakeKernel_setInotify((flags & 1) == 0, (flags & 2) == 0);
			break;
		}
		case OP_INIT:
		case OP_DETECT:
		case OP_PROCESS:
		case OP_SHUTDOWN:
			applicationCall(op, keepHalt);
			break;
		case OP_FAIL_ALLOCATION:
			allocHooks_failNth(1 + input.below(16));
			failureArmed = true;
			break;
		case OP_REACTION: {
			uint8_t action = input.u8();
			uint8_t target = input.u8();
			reactions.add(action, target, input.u32());
			break;
		}
		default: {
			uint8_t selector = input.u8();
			registerKind(selector % KIND_COUNT, (selector / KIND_COUNT) % 3);
			break;
		}
		}
	}
	finishIteration();
	return 0;
}
