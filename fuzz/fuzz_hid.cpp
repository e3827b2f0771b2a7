/*
 * libFuzzer target for the HID backend over the IOKit HID / CoreFoundation
 * stand-in. The input is a program: devices with random properties and
 * element lists are plugged in and unplugged, elements report values, the run
 * loop runs, the application calls the six operations, allocations fail, and
 * callbacks react from inside (run the run loop, shut down, halt the
 * delivery, poll again). Checked throughout: the record of every device has
 * the shape its elements call for and tells each control's usage as its
 * platform code, axis values are finite and in range, a
 * second decoder of every value agrees with the record states and with each
 * event the drain delivers, no input of a device comes before its
 * attachment, what the callbacks delivered adds up to the record states of
 * announced devices, a pad matched twice is one record, removed devices stay
 * gone, a value callback is unregistered with the context it was registered
 * with, and at the end no heap block and no CF object is left, and none was
 * released too often or used after its release.
 *
 * The opcodes below are also written by gen_corpus.py; keep the two in step.
 */
#include <IOKit/hid/IOHIDLib.h>
#include <CoreFoundation/CoreFoundation.h>

#include <math.h>
#include <string.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_describe.h"
#include "Gamepad_iokit_private.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "fuzz_callbacks.h"
#include "fuzz_common.h"
#include "hid_standin.h"
#include "standin_objects.h"

namespace {

enum Op {
	OP_ADD_DEVICE,
	OP_UNPLUG,
	OP_REPORT,
	OP_REPORT_BURST,
	OP_RUN_LOOP,
	OP_INIT,
	OP_DETECT,
	OP_PROCESS,
	OP_SHUTDOWN,
	OP_FAIL_ALLOCATION,
	OP_REACTION,
	OP_REGISTER,
	OP_FAIL_MANAGER,
	OP_COUNT
};

/* After the common ones of fuzz_callbacks.h. */
enum Reaction {
	REACT_RUN_LOOP = REACT_COMMON_COUNT,
	REACT_RESTART,
	REACT_UNPLUG,
	REACT_REPORT,
	REACT_ADD_DEVICE,
	REACT_COUNT
};

enum AxisKind { AXIS_PLAIN, AXIS_HAT_X, AXIS_HAT_Y };

const size_t MAX_DEVICES = 12;
const unsigned MAX_ELEMENTS = 24;

/* What the harness scripted for one device, and what its record must look like. */
struct Scripted {
	int handle;
	bool alive; /* not unplugged by the script */
	std::vector<HidStandin_element> elements;
	int32_t vendorID;
	int32_t productID;
	std::string description;
	std::vector<AxisKind> axes;
	uint32_t numButtons;
};

/* A reaction's target picks a device, its argument a value report or a template device. */
void runReaction(const PendingReaction<uint64_t> & reaction);

std::vector<Scripted> scripted;
std::map<int, size_t> scriptedByHandle;
std::map<uint32_t, Shadow> shadows;
std::set<uint32_t> attachedIDs;
std::set<uint32_t> removedIDs;
ReactionQueue<uint64_t> reactions = {{}, runReaction};
/* Identifiers never restart within the process, so this spans iterations. */
int64_t lastAttachedID = -1;
/* False once an event may have been dropped (allocation failure) or a
   callback was unregistered; shadows wait for the next resynchronisation. */
bool synced;
/* Set once attachments may have been delivered unseen (the callback unregistered). */
bool attachesUnseen;
bool failureArmed;
unsigned deliveriesInOp;

/* ---- Values the fuzzer likes to hit ---- */

int64_t interestingValue(FuzzInput & input) {
	switch (input.u8() % 14) {
	case 0: return 0;
	case 1: return 1;
	case 2: return -1;
	case 3: return 7;
	case 4: return 8;
	case 5: return 255;
	case 6: return INT64_MIN;
	case 7: return INT64_MAX;
	case 8: return INT32_MIN;
	case 9: return INT32_MAX;
	case 10: return (int8_t) input.u8();
	case 11: return (int16_t) input.u16();
	case 12: return (int64_t) input.u32();
	default: return (int64_t) input.u64();
	}
}

/* The element types the platform defines, and now and then another number
   the enum can hold (0 to 1023): the platform hands out no other, and a
   value outside that range could not even be stored in the enum. */
uint32_t elementType(FuzzInput & input) {
	static const uint32_t types[] = {1, 2, 3, 1, 2, 3, 4, 5, 129, 257, 513};
	uint8_t selector = input.u8();

	return selector < 240 ? types[selector % (sizeof(types) / sizeof(types[0]))] : input.u16() % 1024;
}

/* ---- The expected record ---- */

void appendUtf8(uint32_t codePoint, std::string & out) {
	if (codePoint < 0x80) {
		out += (char) codePoint;
	} else if (codePoint < 0x800) {
		out += (char) (0xC0 | (codePoint >> 6));
		out += (char) (0x80 | (codePoint & 0x3F));
	} else if (codePoint < 0x10000) {
		out += (char) (0xE0 | (codePoint >> 12));
		out += (char) (0x80 | ((codePoint >> 6) & 0x3F));
		out += (char) (0x80 | (codePoint & 0x3F));
	} else {
		out += (char) (0xF0 | (codePoint >> 18));
		out += (char) (0x80 | ((codePoint >> 12) & 0x3F));
		out += (char) (0x80 | ((codePoint >> 6) & 0x3F));
		out += (char) (0x80 | (codePoint & 0x3F));
	}
}

/* UTF-8 of UTF-16 units, "?" for a lone surrogate. */
std::string utf8Of(const std::vector<uint16_t> & units) {
	std::string out;

	for (size_t index = 0; index < units.size(); index++) {
		uint16_t unit = units[index];

		if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < units.size() && units[index + 1] >= 0xDC00 && units[index + 1] < 0xE000) {
			appendUtf8(0x10000 + (((uint32_t) unit - 0xD800) << 10) + ((uint32_t) units[index + 1] - 0xDC00), out);
			index++;
		} else if (unit >= 0xD800 && unit < 0xE000) {
			out += '?';
		} else {
			appendUtf8(unit, out);
		}
	}
	return out;
}

/* Axes and buttons the element walk must produce. */
void expectLayout(Scripted & device, bool elementListFails) {
	device.axes.clear();
	device.numButtons = 0;
	if (elementListFails) {
		return;
	}
	for (const HidStandin_element & element : device.elements) {
		if (element.type == kIOHIDElementTypeInput_Misc || element.type == kIOHIDElementTypeInput_Axis) {
			if (element.usage == kHIDUsage_GD_Hatswitch) {
				device.axes.push_back(AXIS_HAT_X);
				device.axes.push_back(AXIS_HAT_Y);
			} else {
				device.axes.push_back(AXIS_PLAIN);
			}
		} else if (element.type == kIOHIDElementTypeInput_Button) {
			device.numButtons++;
		}
	}
}

/* A number property, a string (wrong type), or none. */
void numberProperty(int handle, const char * key, FuzzInput & input, int32_t * expected) {
	uint8_t kind = input.u8() % 4;
	int64_t value = interestingValue(input);

	*expected = 0;
	if (kind == 0) {
		return;
	}
	if (kind == 1) {
		HidStandin_setStringProperty(handle, key, "1234");
		return;
	}
	HidStandin_setNumberProperty(handle, key, value);
	/* A number that does not fit 32 bits is clamped, as CF does. */
	*expected = value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : (int32_t) value;
}

/* The n-th device still plugged in (counting round), or null. */
Scripted * pickDevice(unsigned n) {
	std::vector<Scripted *> alive;

	for (Scripted & device : scripted) {
		if (device.alive) {
			alive.push_back(&device);
		}
	}
	return alive.empty() ? NULL : alive[n % alive.size()];
}

/* Creates, describes and plugs in one device from the input. */
void addDevice(FuzzInput & input) {
	if (scripted.size() >= MAX_DEVICES) {
		input.u8();
		return;
	}
	static const uint32_t usages[] = {5, 4, 8, 5, 6, 2};
	uint8_t usageSelector = input.u8();
	uint32_t usagePage = usageSelector >= 250 ? 9 : 1;
	Scripted device;

	device.handle = HidStandin_createDevice(usagePage, usages[usageSelector % 6]);
	device.alive = true;
	if (usageSelector >= 200 && usageSelector < 250 && usageSelector % 6 == 0) {
		/* A game pad that also declares the joystick usage: matched twice. */
		HidStandin_addUsagePair(device.handle, 1, 5);
		HidStandin_addUsagePair(device.handle, 1, 4);
	}
	numberProperty(device.handle, kIOHIDVendorIDKey, input, &device.vendorID);
	numberProperty(device.handle, kIOHIDProductIDKey, input, &device.productID);

	uint8_t nameKind = input.u8() % 4;
	if (nameKind == 0) {
		device.description = "[Unknown]";
	} else if (nameKind == 1) {
		HidStandin_setNumberProperty(device.handle, kIOHIDProductKey, 42);
		device.description = "[Unknown]";
	} else {
		std::vector<uint16_t> units(input.below(17));
		for (uint16_t & unit : units) {
			/* Mostly printable, often non-ASCII, sometimes surrogates and NUL. */
			uint8_t selector = input.u8();
			unit = selector < 100 ? (uint16_t) (0x20 + selector)
				: selector < 160 ? (uint16_t) (0xD800 + (input.u8() << 3))
				: input.u16();
		}
		HidStandin_setUtf16Property(device.handle, kIOHIDProductKey, units.empty() ? NULL : &units[0], units.size());
		device.description = utf8Of(units);
	}

	unsigned count = input.below(MAX_ELEMENTS + 1);
	uint32_t nextCookie = 1;
	for (unsigned index = 0; index < count; index++) {
		HidStandin_element element;
		uint8_t cookieSelector = input.u8();

		element.type = elementType(input);
		element.cookie = cookieSelector < 160 ? nextCookie++ : cookieSelector < 240 ? cookieSelector % 4 : input.u32();
		uint8_t usageSelector2 = input.u8();
		element.usage = usageSelector2 < 100 ? kHIDUsage_GD_Hatswitch : usageSelector2 < 240 ? 0x30 + usageSelector2 % 9 : input.u16();
		element.usagePage = input.u8() < 240 ? 1 : 9;
		element.logicalMin = interestingValue(input);
		element.logicalMax = interestingValue(input);
		element.hasNullState = input.u8() & 1;
		HidStandin_addElement(device.handle, &element);
		device.elements.push_back(element);
	}
	bool failList = input.u8() >= 240;
	HidStandin_failElementList(device.handle, failList);
	expectLayout(device, failList);
	HidStandin_plugIn(device.handle);
	scriptedByHandle[device.handle] = scripted.size();
	scripted.push_back(device);
}

/* A device of one of two fixed shapes, for callbacks that plug one in; the
   bytes are what addDevice reads. */
void addTemplateDevice(uint64_t argument) {
	/* A game pad "ABC", vendor 255, product 7: a hat 0..7 with a null state,
	   an axis 0..255 and two buttons. */
	static const uint8_t pad[] = {
		0, 2, 5, 3, 3, 2, 3, 0x21, 0x22, 0x23, 4,
		0, 0, 0, 0, 0, 3, 1,
		0, 2, 100, 0, 0, 5, 0,
		0, 1, 200, 0, 0, 1, 0,
		0, 1, 200, 0, 0, 1, 0,
		0};
	/* A multi-axis controller without vendor or name, a string product: an
	   axis over the whole 64-bit range and a hat 1..8 without a null state. */
	static const uint8_t wide[] = {
		2, 0, 0, 1, 0, 0, 2,
		0, 2, 100, 0, 6, 7, 0,
		200, 0, 0, 0, 1, 4, 0,
		0};
	FuzzInput input = argument % 2 == 0 ? FuzzInput{pad, sizeof(pad), 0} : FuzzInput{wide, sizeof(wide), 0};

	addDevice(input);
}

void unplug(Scripted * device) {
	if (device != NULL) {
		device->alive = false;
		HidStandin_unplug(device->handle);
	}
}

/* A value of one of the device's elements (or of no element, which the stand-in refuses). */
void report(Scripted * device, unsigned elementIndex, int64_t value, uint8_t lengthSelector, uint64_t timestamp) {
	static const int64_t lengths[] = {4, 1, 2, 4, 8, 0, 5, -1};
	uint32_t cookie;

	if (device == NULL) {
		return;
	}
	cookie = device->elements.empty() ? elementIndex : device->elements[elementIndex % device->elements.size()].cookie;
	HidStandin_reportValue(device->handle, cookie, value, lengths[lengthSelector % 8], timestamp);
}

/* ---- Checks ---- */

/* Whether the device's attachment and the state after it have been told (its input is queued). */
bool announced(const struct Gamepad_device * device) {
	return ((const struct HidDeviceData *) device->privateData)->announced;
}

Scripted * scriptedOf(const struct Gamepad_device * device) {
	IOHIDDeviceRef reference = ((const struct HidDeviceData *) device->privateData)->deviceRef;
	auto found = scriptedByHandle.find(((const __IOHIDDevice *) reference)->handle);

	return found == scriptedByHandle.end() ? NULL : &scripted[found->second];
}

/* The code of an element as the backend tells it: usage page and usage. */
int32_t elementCode(const HidStandin_element & element) {
	return (int32_t) ((element.usagePage & 0xFFFF) << 16 | (element.usage & 0xFFFF));
}

/* The platform codes told for Java: each element's, in list order, a hat's two axes flagged. */
void checkCodes(const struct Gamepad_device * device, const Scripted * script) {
	uint32_t axis = 0;
	uint32_t button = 0;

	if (device->numAxes + device->numButtons == 0) {
		return; /* an element list that could not be had */
	}
	for (const HidStandin_element & element : script->elements) {
		int32_t code = elementCode(element);

		if (element.type == kIOHIDElementTypeInput_Misc || element.type == kIOHIDElementTypeInput_Axis) {
			bool hat = element.usage == kHIDUsage_GD_Hatswitch;
			int32_t expected = hat ? code | GAMEPAD_CODE_HAT : code;

			FUZZ_CHECK(axis < device->numAxes && Gamepad_describeAxis(device, axis) == expected,
				"device %u axis %u: code wrong or missing", device->deviceID, axis);
			axis++;
			if (hat) {
				FUZZ_CHECK(axis < device->numAxes
					&& Gamepad_describeAxis(device, axis) == (expected | GAMEPAD_CODE_HAT_VERTICAL),
					"device %u hat axis %u: code wrong or missing", device->deviceID, axis);
				axis++;
			}
		} else if (element.type == kIOHIDElementTypeInput_Button) {
			FUZZ_CHECK(button < device->numButtons && Gamepad_describeButton(device, button) == code,
				"device %u button %u: code wrong or missing", device->deviceID, button);
			button++;
		}
	}
}

/* A record has the shape its script calls for, and values in range. */
void checkRecord(const struct Gamepad_device * device) {
	Scripted * script = scriptedOf(device);

	FUZZ_CHECK(script != NULL, "device %u is no scripted device", device->deviceID);
	FUZZ_CHECK(device->numAxes == script->axes.size(), "device %u has %u axes, expected %zu", device->deviceID, device->numAxes, script->axes.size());
	FUZZ_CHECK(device->numButtons == script->numButtons, "device %u has %u buttons, expected %u", device->deviceID, device->numButtons, script->numButtons);
	FUZZ_CHECK(device->description != NULL && strcmp(device->description, script->description.c_str()) == 0,
		"device %u description \"%s\", expected \"%s\"", device->deviceID, device->description, script->description.c_str());
	FUZZ_CHECK(device->vendorID == script->vendorID, "vendor %d, expected %d", device->vendorID, script->vendorID);
	FUZZ_CHECK(device->productID == script->productID, "product %d, expected %d", device->productID, script->productID);
	for (uint32_t axis = 0; axis < device->numAxes; axis++) {
		float value = device->axisStates[axis];

		if (script->axes[axis] == AXIS_PLAIN) {
			FUZZ_CHECK(isfinite(value) && value >= -1.0f && value <= 1.0f, "device %u axis %u holds %g", device->deviceID, axis, value);
		} else {
			FUZZ_CHECK(value == -1.0f || value == 0.0f || value == 1.0f, "device %u hat axis %u holds %g", device->deviceID, axis, value);
		}
	}
	for (uint32_t button = 0; button < device->numButtons; button++) {
		FUZZ_CHECK(device->buttonStates[button] == 0 || device->buttonStates[button] == 1, "button byte");
	}
	checkCodes(device, script);
}

void checkStandinReport() {
	HidStandin_report report = HidStandin_getReport();

	FUZZ_CHECK(report.overReleases == 0 && report.misuses == 0, "CF objects released too often (%ld) or misused (%ld): %s",
		report.overReleases, report.misuses, HidStandin_lastProblem());
}

/* The list: dense, one record per HID device, none that was removed. */
void checkList() {
	uint32_t count = Gamepad_numDevices();
	std::set<int> handles;

	FUZZ_CHECK(Gamepad_deviceAtIndex(count) == NULL, "a record past the end");
	for (uint32_t index = 0; index < count; index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);

		FUZZ_CHECK(device != NULL, "no record at position %u of %u", index, count);
		FUZZ_CHECK(removedIDs.count(device->deviceID) == 0, "device %u listed after its removal", device->deviceID);
		IOHIDDeviceRef reference = ((const struct HidDeviceData *) device->privateData)->deviceRef;
		/* Each matching notification hands over another object of the pad. */
		FUZZ_CHECK(handles.insert(((const __IOHIDDevice *) reference)->handle).second, "two records for one HID device");
		checkRecord(device);
	}
}

Shadow & shadowOf(const struct Gamepad_device * device) {
	auto found = shadows.find(device->deviceID);

	if (found == shadows.end()) {
		/* A record starts with every state zero. */
		Shadow & shadow = shadows[device->deviceID];
		shadow.buttons.assign(device->numButtons, false);
		shadow.axes.assign(device->numAxes, 0.0f);
		return shadow;
	}
	return found->second;
}

/* ---- A second decoder ----
   Every value the HID system hands the backend passes the harness first (the
   backend's value callback is registered through the wrapper below), which
   decodes it again from the element list it scripted: which axis or button
   it is, the widened range, the hat table. The record's states must then
   match, and the events it queues must come out of the drain in that order. */

struct OracleAxis {
	uint32_t cookie;
	int64_t logicalMin;
	int64_t logicalMax;
	bool hasNullState;
	bool isHatSwitch;
	bool isHatSecondAxis;
};

struct ExpectedEvent {
	Kind kind;
	uint32_t number;
	float value;
	float lastValue;
};

struct Oracle {
	std::vector<OracleAxis> axes;
	std::vector<uint32_t> buttonCookies;
	std::vector<float> axisStates;
	std::vector<bool> buttonStates;
	std::deque<ExpectedEvent> events;
	/* Delivered events are compared from the first full drain after the
	   device was announced: the state told right after its attachment (or
	   queued then, under a halt) is not predicted, only added up. */
	bool eventsChecked;
};

struct Forward {
	IOHIDValueCallback callback;
	void * context;
};

std::map<uint32_t, Oracle> oracles;
std::map<IOHIDDeviceRef, Forward> forwards;
/* Set while events may have gone missing (an allocation failed, an input
   callback is unregistered): queued events are then not compared until the
   queue has been drained once. */
bool eventsLossy;

Oracle & oracleFor(const struct Gamepad_device * record, const Scripted * script) {
	auto found = oracles.find(record->deviceID);

	if (found != oracles.end()) {
		return found->second;
	}
	Oracle & oracle = oracles[record->deviceID];
	if (script->axes.size() + script->numButtons > 0) {
		for (const HidStandin_element & element : script->elements) {
			if (element.type == kIOHIDElementTypeInput_Misc || element.type == kIOHIDElementTypeInput_Axis) {
				bool hat = element.usage == kHIDUsage_GD_Hatswitch;
				oracle.axes.push_back(OracleAxis{element.cookie, element.logicalMin, element.logicalMax, element.hasNullState != 0, hat, false});
				if (hat) {
					oracle.axes.push_back(OracleAxis{0, 0, 0, false, false, true});
				}
			} else if (element.type == kIOHIDElementTypeInput_Button) {
				oracle.buttonCookies.push_back(element.cookie);
			}
		}
	}
	oracle.axisStates.assign(oracle.axes.size(), 0.0f);
	oracle.buttonStates.assign(oracle.buttonCookies.size(), false);
	return oracle;
}

void expectAxis(Oracle & oracle, uint32_t axis, float value) {
	oracle.events.push_back(ExpectedEvent{KIND_AXIS, axis, value, oracle.axisStates[axis]});
	oracle.axisStates[axis] = value;
}

/* The hat table, counted from the logical minimum: any value outside the
   logical range is centred; 128 bits so no range overflows. */
void decodeHat(const OracleAxis & hat, int64_t reported, float * x, float * y) {
	__int128 range = (__int128) hat.logicalMax - (__int128) hat.logicalMin + 1;
	__int128 value = (__int128) reported - hat.logicalMin;
	bool outside = reported < hat.logicalMin || reported > hat.logicalMax;

	if (outside) {
		*x = 0.0f;
		*y = 0.0f;
		return;
	}
	__int128 half = range / 2;
	__int128 quarter = range / 4;
	*x = value > 0 && value < half ? 1.0f : value > half ? -1.0f : 0.0f;
	*y = value < quarter || value > 3 * quarter ? -1.0f : value > quarter && value < 3 * quarter ? 1.0f : 0.0f;
}

/* The axis entry the value's element stands for, or null; wide values match no axis. */
OracleAxis * findOracleAxis(Oracle & oracle, uint32_t cookie, CFIndex length, uint32_t * axis) {
	if (length > 4) {
		return NULL;
	}
	for (*axis = 0; *axis < oracle.axes.size(); (*axis)++) {
		OracleAxis & entry = oracle.axes[*axis];

		if (!entry.isHatSecondAxis && entry.cookie == cookie) {
			return &entry;
		}
	}
	return NULL;
}

/* Takes a decoded axis value; an event is expected only once the device is announced. */
void takeAxis(Oracle & oracle, uint32_t axis, float value, bool queued) {
	if (queued) {
		expectAxis(oracle, axis, value);
	}
	oracle.axisStates[axis] = value;
}

/* A hat: only the halves that changed, horizontal first. */
void predictHat(Oracle & oracle, uint32_t axis, const OracleAxis & hat, int64_t integer, bool queued) {
	float x;
	float y;

	decodeHat(hat, integer, &x, &y);
	if (x != oracle.axisStates[axis]) {
		takeAxis(oracle, axis, x, queued);
	}
	if (y != oracle.axisStates[axis + 1]) {
		takeAxis(oracle, axis + 1, y, queued);
	}
}

/* A plain axis: the range widened, then normalised; equal bounds read 0
   until a value widens them (the backend's choice). */
void predictPlainAxis(Oracle & oracle, uint32_t axis, OracleAxis & entry, int64_t integer, bool queued, bool onlyChange = false) {
	float normalised = 0.0f;

	entry.logicalMin = integer < entry.logicalMin ? integer : entry.logicalMin;
	entry.logicalMax = integer > entry.logicalMax ? integer : entry.logicalMax;
	if (entry.logicalMax != entry.logicalMin) {
		float offset = (float) ((uint64_t) integer - (uint64_t) entry.logicalMin);
		float span = (float) ((uint64_t) entry.logicalMax - (uint64_t) entry.logicalMin);
		float ratio = offset / span;
		normalised = (ratio + ratio) - 1.0f;
	}
	if (!onlyChange || normalised != oracle.axisStates[axis]) {
		takeAxis(oracle, axis, normalised, queued);
	}
}

/* A button's value: pressed when not 0; a value that changes the state makes an event. */
void takeButton(Oracle & oracle, uint32_t button, int64_t integer, bool queued) {
	bool pressed = integer != 0;

	if (queued && pressed != oracle.buttonStates[button]) {
		oracle.events.push_back(ExpectedEvent{pressed ? KIND_DOWN : KIND_UP, button, 0.0f, 0.0f});
	}
	oracle.buttonStates[button] = pressed;
}

/* A button value, found by its cookie. */
void predictButton(Oracle & oracle, uint32_t cookie, int64_t integer, bool queued) {
	for (uint32_t button = 0; button < oracle.buttonCookies.size(); button++) {
		if (oracle.buttonCookies[button] == cookie) {
			takeButton(oracle, button, integer, queued);
			return;
		}
	}
}

/* Decodes one value as the backend must, before the backend sees it. */
void predict(const struct Gamepad_device * record, const Scripted * script, IOHIDValueRef value) {
	Oracle & oracle = oracleFor(record, script);
	IOHIDElementRef element = IOHIDValueGetElement(value);
	bool queued = announced(record);
	uint32_t axis;

	if (element == NULL) {
		return;
	}
	uint32_t cookie = IOHIDElementGetCookie(element);
	int64_t integer = IOHIDValueGetIntegerValue(value);
	OracleAxis * entry = findOracleAxis(oracle, cookie, IOHIDValueGetLength(value), &axis);
	if (entry == NULL) {
		predictButton(oracle, cookie, integer, queued);
	} else if (entry->isHatSwitch) {
		predictHat(oracle, axis, *entry, integer, queued);
	} else {
		predictPlainAxis(oracle, axis, *entry, integer, queued);
	}
}

/* Decodes an element's current value, which the backend reads after every
   run of the run loop to make up for values the full queue dropped: as a
   value, but only what differs from the state is taken, and by the element
   read (cookies need not be unique); an axis value longer than 4 bytes is
   not read as one. */
void predictRead(const struct Gamepad_device * record, const Scripted * script, IOHIDDeviceRef device,
	IOHIDElementRef element, IOHIDValueRef value) {
	Oracle & oracle = oracleFor(record, script);
	const __IOHIDDevice * service = device->service != NULL ? device->service : device;
	bool queued = announced(record);
	uint32_t axis = 0;
	uint32_t button = 0;
	size_t position = 0;

	while (position < service->elements.size() && service->elements[position] != element) {
		position++;
	}
	if (position >= script->elements.size() || oracle.axes.size() + oracle.buttonCookies.size() == 0) {
		return;
	}
	for (size_t index = 0; index < position; index++) {
		const HidStandin_element & before = script->elements[index];

		if (before.type == kIOHIDElementTypeInput_Misc || before.type == kIOHIDElementTypeInput_Axis) {
			axis += before.usage == kHIDUsage_GD_Hatswitch ? 2 : 1;
		} else if (before.type == kIOHIDElementTypeInput_Button) {
			button++;
		}
	}
	int64_t integer = IOHIDValueGetIntegerValue(value);
	uint32_t type = script->elements[position].type;
	if (type == kIOHIDElementTypeInput_Button && button < oracle.buttonStates.size()) {
		takeButton(oracle, button, integer, queued);
	} else if ((type == kIOHIDElementTypeInput_Misc || type == kIOHIDElementTypeInput_Axis) && axis < oracle.axes.size()
		&& IOHIDValueGetLength(value) <= 4) {
		OracleAxis & entry = oracle.axes[axis];
		if (entry.isHatSwitch) {
			predictHat(oracle, axis, entry, integer, queued);
		} else {
			predictPlainAxis(oracle, axis, entry, integer, queued, true);
		}
	}
}

/* The record's states, which change at report time, against the second decoder's. */
void checkOracleStates(const struct Gamepad_device * device) {
	auto found = oracles.find(device->deviceID);

	if (found == oracles.end()) {
		return;
	}
	const Oracle & oracle = found->second;
	for (uint32_t axis = 0; axis < device->numAxes && axis < oracle.axisStates.size(); axis++) {
		FUZZ_CHECK(device->axisStates[axis] == oracle.axisStates[axis], "device %u axis %u holds %g, decoded %g",
			device->deviceID, axis, device->axisStates[axis], oracle.axisStates[axis]);
	}
	for (uint32_t button = 0; button < device->numButtons && button < oracle.buttonStates.size(); button++) {
		FUZZ_CHECK(device->buttonStates[button] == oracle.buttonStates[button], "device %u button %u holds %d, decoded %d",
			device->deviceID, button, (int) device->buttonStates[button], (int) oracle.buttonStates[button]);
	}
}

/* A delivered event must be the next one the second decoder expects for that device. */
void checkDelivered(const struct Gamepad_device * device, Kind kind, uint32_t number, float value, float lastValue) {
	auto found = oracles.find(device->deviceID);

	if (eventsLossy || found == oracles.end() || !found->second.eventsChecked) {
		return;
	}
	std::deque<ExpectedEvent> & events = found->second.events;
	FUZZ_CHECK(!events.empty(), "device %u: event %d/%u delivered, none expected", device->deviceID, kind, number);
	const ExpectedEvent & next = events.front();
	FUZZ_CHECK(next.kind == kind && next.number == number && next.value == value && next.lastValue == lastValue,
		"device %u: delivered %d/%u %g from %g, expected %d/%u %g from %g", device->deviceID, kind, number, value, lastValue,
		next.kind, next.number, next.value, next.lastValue);
	events.pop_front();
}

/* The listed record with this identifier (a value callback's context), or null. */
const struct Gamepad_device * listedWithID(uint32_t deviceID) {
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		if (Gamepad_deviceAtIndex(index)->deviceID == deviceID) {
			return Gamepad_deviceAtIndex(index);
		}
	}
	return NULL;
}

void valueTrampoline(void * context, IOReturn result, void * sender, IOHIDValueRef value) {
	IOHIDDeviceRef device = (IOHIDDeviceRef) context;
	auto found = forwards.find(device);

	FUZZ_CHECK(found != forwards.end(), "a value for a device whose value callback is gone");
	Forward forward = found->second;
	const struct Gamepad_device * record = listedWithID((uint32_t) (uintptr_t) forward.context);
	auto script = scriptedByHandle.find(((const __IOHIDDevice *) device)->handle);
	bool known = script != scriptedByHandle.end() && forward.callback != NULL && record != NULL;

	if (known) {
		predict(record, &scripted[script->second], value);
	}
	forward.callback(forward.context, result, sender, value);
	if (known) {
		checkOracleStates(record);
	}
}

/* Every event the second decoder expected of a listed device has come out;
   from here on those of announced devices are compared one by one. */
void checkExpectedEventsDelivered() {
	for (auto entry = oracles.begin(); entry != oracles.end();) {
		const struct Gamepad_device * device = listedWithID(entry->first);

		/* A device that left (its removal unannounced when that callback is
		   unregistered) took its undelivered events with it. */
		if (device == NULL) {
			entry = oracles.erase(entry);
			continue;
		}
		FUZZ_CHECK(eventsLossy || !entry->second.eventsChecked || entry->second.events.empty(),
			"device %u: %zu expected events never delivered", entry->first, entry->second.events.size());
		entry->second.events.clear();
		entry->second.eventsChecked = announced(device);
		++entry;
	}
}

/* Takes the records' states as delivered once every callback is registered
   again; a device not announced yet starts from zero, as its report does. */
void resyncShadows() {
	if (!allRegistered()) {
		return;
	}
	shadows.clear();
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);

		if (announced(device)) {
			shadows[device->deviceID] = shadowFromRecord(device);
		}
	}
	synced = true;
}

/* With the input queue empty: what was delivered is what the records of
   announced devices hold, and every event the second decoder expected has
   come out. */
void checkDrained() {
	checkExpectedEventsDelivered();
	if (allRegistered()) {
		eventsLossy = false;
	}
	if (!synced) {
		resyncShadows();
		return;
	}
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);

		/* Until it is announced a device's state is its own, told later. */
		if (!announced(device)) {
			continue;
		}
		checkShadowMatches(shadowOf(device), device);
	}
}

/* ---- Operations shared by the program and the reactions ---- */

void doInit() {
	Gamepad_init();
}

void doShutdown() {
	/* Records go without notifications; their identifiers never come back. */
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		removedIDs.insert(Gamepad_deviceAtIndex(index)->deviceID);
	}
	Gamepad_shutdown();
	shadows.clear();
	oracles.clear();
}

void runReaction(const PendingReaction<uint64_t> & reaction) {
	if (runCommonReaction(reaction.action % REACT_COUNT)) {
		return;
	}
	switch (reaction.action % REACT_COUNT) {
	case REACT_RUN_LOOP: HidStandin_runManagerModesOnce(); break;
	case REACT_RESTART: doShutdown(); doInit(); HidStandin_runManagerModesOnce(); break;
	case REACT_UNPLUG: unplug(pickDevice(reaction.target)); break;
	case REACT_REPORT:
		report(pickDevice(reaction.target), (unsigned) (reaction.argument >> 56), (int64_t) reaction.argument, (uint8_t) (reaction.argument >> 48), reaction.argument);
		HidStandin_runManagerModesOnce();
		break;
	default: addTemplateDevice(reaction.argument); break;
	}
}

/* ---- Callbacks ---- */

/* After any step: a failed allocation may have dropped an event. */
void noteAllocationFailure() {
	if (failureArmed && allocHooks_failureFired()) {
		failureArmed = false;
		synced = false;
		eventsLossy = true;
	}
}

void enterCallback(Kind kind, struct Gamepad_device * device, void * context) {
	/* A callback that ran the run loop may have had a value's event dropped. */
	noteAllocationFailure();
	if (fuzzTracing()) {
		fprintf(stderr, "%s device %u (%u axes, %u buttons, \"%s\")\n", kindName(kind), device->deviceID,
			device->numAxes, device->numButtons, device->description);
	}
	/* A removal comes from the run loop, which the halt does not stop. */
	checkCallbackEntry(kind, device, context, kind != KIND_REMOVE);
	if (kind != KIND_REMOVE) {
		deliveriesInOp++;
	}
	/* No input of a device before its attachment. */
	FUZZ_CHECK(kind == KIND_ATTACH || kind == KIND_REMOVE || attachesUnseen || attachedIDs.count(device->deviceID) != 0,
		"callback %d about device %u before its attachment", kind, device->deviceID);
	FUZZ_CHECK(removedIDs.count(device->deviceID) == 0, "callback %d about device %u after its removal", kind, device->deviceID);
	checkList();
}

void onAttach(struct Gamepad_device * device, void * context) {
	enterCallback(KIND_ATTACH, device, context);
	FUZZ_CHECK((int64_t) device->deviceID > lastAttachedID, "identifier %u announced after %lld", device->deviceID, (long long) lastAttachedID);
	lastAttachedID = device->deviceID;
	attachedIDs.insert(device->deviceID);
	reactions.runNext();
}

void onRemove(struct Gamepad_device * device, void * context) {
	uint32_t deviceID = device->deviceID;

	enterCallback(KIND_REMOVE, device, context);
	/* The record stays complete and listed until this callback returns, and
	   a drain called from here still delivers its queued events (the
	   backend purges them only afterwards); from then on nothing more. */
	reactions.runNext();
	shadows.erase(deviceID);
	oracles.erase(deviceID);
	removedIDs.insert(deviceID);
}

void onButton(Kind kind, struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	enterCallback(kind, device, context);
	if (fuzzTracing()) {
		fprintf(stderr, "  button %u\n", buttonID);
	}
	FUZZ_CHECK(buttonID < device->numButtons, "button %u of %u", buttonID, device->numButtons);
	FUZZ_CHECK(isfinite(timestamp) && timestamp >= 0.0, "timestamp %g", timestamp);
	shadowOf(device).buttons[buttonID] = kind == KIND_DOWN;
	checkDelivered(device, kind, buttonID, 0.0f, 0.0f);
	reactions.runNext();
}

void onAxis(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context) {
	enterCallback(KIND_AXIS, device, context);
	if (fuzzTracing()) {
		fprintf(stderr, "  axis %u: %g -> %g\n", axisID, lastValue, value);
	}
	FUZZ_CHECK(axisID < device->numAxes, "axis %u of %u", axisID, device->numAxes);
	FUZZ_CHECK(isfinite(timestamp) && timestamp >= 0.0, "timestamp %g", timestamp);
	Scripted * script = scriptedOf(device);
	if (script->axes[axisID] == AXIS_PLAIN) {
		FUZZ_CHECK(isfinite(value) && value >= -1.0f && value <= 1.0f, "axis %u value %g", axisID, value);
	} else {
		FUZZ_CHECK(value == -1.0f || value == 0.0f || value == 1.0f, "hat axis %u value %g", axisID, value);
		/* Only hat halves that changed are queued. */
		FUZZ_CHECK(value != lastValue, "hat axis %u reported without a change", axisID);
	}
	Shadow & shadow = shadowOf(device);
	/* Events of one axis are queued and delivered in order, so each starts where the last ended. */
	FUZZ_CHECK(!synced || shadow.axes[axisID] == lastValue, "device %u axis %u: previous %g, last delivered %g",
		device->deviceID, axisID, lastValue, shadow.axes[axisID]);
	shadow.axes[axisID] = value;
	checkDelivered(device, KIND_AXIS, axisID, value, lastValue);
	reactions.runNext();
}

void registerKind(int kind, int mode) {
	bool nowRegistered = setCallback(kind, mode);

	attachesUnseen = attachesUnseen || (kind == KIND_ATTACH && !nowRegistered);
	if (!nowRegistered && kind != KIND_ATTACH && kind != KIND_REMOVE) {
		synced = false;
		eventsLossy = true;
	}
}

/* One application call; a poll that was not halted ends with the queue drained. */
void applicationCall(int op, bool keepHalt) {
	bool haltedAtEntry = enterApplicationCall(keepHalt);

	deliveriesInOp = 0;
	switch (op) {
	case OP_INIT: doInit(); break;
	case OP_DETECT: Gamepad_detectDevices(); break;
	case OP_PROCESS: Gamepad_processEvents(); break;
	default: doShutdown(); break;
	}
	noteAllocationFailure();
	checkList();
	checkStandinReport();
	if (haltedAtEntry) {
		FUZZ_CHECK(deliveriesInOp == 0, "%u deliveries while halted", deliveriesInOp);
	}
	if (op == OP_PROCESS && !Gamepad_deliveryHalted) {
		checkDrained();
	}
}

/* Both queue arrays are allocated once and then stay (they never shrink), so
   the first run allocates them before any leak is counted. */
void warmUp() {
	static bool warm = false;

	if (warm) {
		return;
	}
	warm = true;
	/* A zero denominator: the backend asks again at the next value, so the
	   inputs can still choose the time base. */
	HidStandin_setTimebase(125, 0);
	Gamepad_init();
	int handle = HidStandin_addDevice(1, 1, "warm-up", "buttons:1");
	/* Announced first: only then is a value queued. */
	Gamepad_detectDevices();
	HidStandin_reportValue(handle, 1, 1, 4, 0);
	Gamepad_processEvents();
	Gamepad_shutdown();
	HidStandin_reset();
	HidStandin_clearReport();
}

void startIteration() {
	warmUp();
	HidStandin_setTimebase(125, 0);
	Gamepad_deliveryHalted = false;
	scripted.clear();
	scriptedByHandle.clear();
	shadows.clear();
	attachedIDs.clear();
	removedIDs.clear();
	reactions.clear();
	attachesUnseen = false;
	for (int kind = 0; kind < KIND_COUNT; kind++) {
		registerKind(kind, 0);
	}
	synced = true;
	eventsLossy = false;
	oracles.clear();
	failureArmed = false;
	allocHooks_reset();
}

void finishIteration() {
	reactions.clear();
	Gamepad_deliveryHalted = false;
	Gamepad_shutdown();
	allocHooks_failNth(0);
	HidStandin_failManagerCreate(0);
	HidStandin_reset();
	HidStandin_report report = HidStandin_getReport();
	FUZZ_CHECK(report.liveObjects == 0 && report.overReleases == 0 && report.misuses == 0,
		"CF objects leaked (%ld), released too often (%ld) or misused (%ld): %s",
		report.liveObjects, report.overReleases, report.misuses, HidStandin_lastProblem());
	HidStandin_clearReport();
	FUZZ_CHECK(allocHooks_liveBlocks() == 0, "%ld heap blocks left after shutdown", allocHooks_liveBlocks());
	FUZZ_CHECK(Gamepad_numDevices() == 0, "devices listed after shutdown");
}

}

/* The fuzz target links with --wrap for this call: the backend's value
   callback is put behind the second decoder. */
extern "C" void __real_IOHIDDeviceRegisterInputValueCallback(IOHIDDeviceRef device, IOHIDValueCallback callback, void * context);

extern "C" void __wrap_IOHIDDeviceRegisterInputValueCallback(IOHIDDeviceRef device, IOHIDValueCallback callback, void * context) {
	if (callback == NULL) {
		/* As on macOS, only the registration of the same context goes; a
		   second unregistration finds nothing. */
		auto found = forwards.find(device);
		if (found != forwards.end()) {
			FUZZ_CHECK(found->second.context == context,
				"a value callback unregistered with another context than it was registered with");
			forwards.erase(found);
			__real_IOHIDDeviceRegisterInputValueCallback(device, NULL, device);
		}
		return;
	}
	forwards[device] = Forward{callback, context};
	__real_IOHIDDeviceRegisterInputValueCallback(device, valueTrampoline, device);
}

/* The backend's reads of an element's current value pass the second decoder
   first, as its values do. */
extern "C" IOReturn __real_IOHIDDeviceGetValue(IOHIDDeviceRef device, IOHIDElementRef element, IOHIDValueRef * pValue);

extern "C" IOReturn __wrap_IOHIDDeviceGetValue(IOHIDDeviceRef device, IOHIDElementRef element, IOHIDValueRef * pValue) {
	IOReturn result = __real_IOHIDDeviceGetValue(device, element, pValue);
	auto found = forwards.find(device);

	if (result != kIOReturnSuccess || *pValue == NULL || IOHIDValueGetTimeStamp(*pValue) == 0 || found == forwards.end()) {
		return result;
	}
	const struct Gamepad_device * record = listedWithID((uint32_t) (uintptr_t) found->second.context);
	auto script = scriptedByHandle.find(((const __IOHIDDevice *) device)->handle);
	if (record != NULL && script != scriptedByHandle.end()) {
		predictRead(record, &scripted[script->second], device, element, *pValue);
	}
	return result;
}

namespace {

/* OP_REPORT: one value of one element. */
void opReport(FuzzInput & input) {
	Scripted * device = pickDevice(input.u8());
	unsigned element = input.u8();
	int64_t value = interestingValue(input);
	uint8_t length = input.u8();

	report(device, element, value, length, input.u64());
}

/* OP_REPORT_BURST: many values at once, for long queues, from a small generator. */
void opReportBurst(FuzzInput & input) {
	Scripted * device = pickDevice(input.u8());
	unsigned element = input.u8();
	unsigned count = 1 + input.below(64);
	uint32_t state = input.u32() | 1;

	for (unsigned index = 0; index < count; index++) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		report(device, element + (state >> 28), (int64_t) (int32_t) state >> (state & 31), 0, index);
	}
}

/* OP_RUN_LOOP: the system reports what was scripted, in the library's
   mode as its calls run it; the application's own run of the default mode
   runs none of the library's callbacks. */
void opRunLoop() {
	FUZZ_CHECK(HidStandin_runLoopRunOnce() == 0, "a library callback ran in the application's own run of its run loop");
	HidStandin_runManagerModesOnce();
	noteAllocationFailure();
	checkList();
	/* Counting the CF objects takes a walk over all of them: only here and after calls. */
	checkStandinReport();
}

/* OP_REACTION: what a later callback does. */
void opReaction(FuzzInput & input) {
	uint8_t action = input.u8();
	uint8_t target = input.u8();

	reactions.add(action, target, input.u64());
}

/* The manager failing to be made, or a time base: the backend reads it at
   each value until one has a non-zero denominator, and keeps that one for
   the process. */
void opPlatform(FuzzInput & input) {
	uint8_t selector = input.u8();

	if (selector & 2) {
		uint32_t numerator = input.u32();
		HidStandin_setTimebase(numerator, (selector & 4) ? input.u32() : 0);
	} else {
		HidStandin_failManagerCreate(selector & 1);
	}
}

/* Runs one step of the program. */
void runOp(FuzzInput & input) {
	uint8_t opByte = input.u8();
	int op = (opByte & 0x7f) % OP_COUNT;
	bool keepHalt = (opByte & 0x80) != 0;

	switch (op) {
	case OP_ADD_DEVICE: addDevice(input); break;
	case OP_UNPLUG: unplug(pickDevice(input.u8())); break;
	case OP_REPORT: opReport(input); break;
	case OP_REPORT_BURST: opReportBurst(input); break;
	case OP_RUN_LOOP: opRunLoop(); break;
	case OP_INIT:
	case OP_DETECT:
	case OP_PROCESS:
	case OP_SHUTDOWN:
		applicationCall(op, keepHalt);
		break;
	case OP_FAIL_ALLOCATION:
		allocHooks_failNth(1 + input.below(32));
		failureArmed = true;
		break;
	case OP_REACTION: opReaction(input); break;
	case OP_REGISTER: {
		uint8_t selector = input.u8();
		registerKind(selector % KIND_COUNT, (selector / KIND_COUNT) % 3);
		break;
	}
	default: opPlatform(input); break;
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
	FuzzInput input = {data, size, 0};

	startIteration();
	while (input.more()) {
		runOp(input);
	}
	finishIteration();
	return 0;
}
