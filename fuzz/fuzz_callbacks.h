/*
 * The callback scaffolding the fuzz targets share: the five kinds and their
 * registration with one of two contexts or none, the checks every callback
 * starts with, the queue of reactions a callback runs as its last step, the
 * halt flag at the start of an application call, and the comparison of what
 * the callbacks delivered with the records.
 *
 * Each target is a single source file, so the state below is its own; it
 * defines the four handlers and the two operations declared here.
 */
#ifndef FUZZ_CALLBACKS_H
#define FUZZ_CALLBACKS_H

#include <stdint.h>

#include <deque>
#include <map>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "fuzz_common.h"

namespace {

enum Kind { KIND_ATTACH, KIND_REMOVE, KIND_DOWN, KIND_UP, KIND_AXIS, KIND_COUNT };

/* The kind as a trace line names it. */
inline const char * kindName(int kind) {
	static const char * const names[KIND_COUNT] = {"attach", "remove", "down", "up", "axis"};

	return names[kind];
}

/* Defined by each target. */
void onAttach(struct Gamepad_device * device, void * context);
void onRemove(struct Gamepad_device * device, void * context);
void onButton(Kind kind, struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context);
void onAxis(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context);

inline void onDown(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	onButton(KIND_DOWN, device, buttonID, timestamp, context);
}

inline void onUp(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	onButton(KIND_UP, device, buttonID, timestamp, context);
}

/* Two distinct contexts per kind, so a callback can tell it got the one
   registered last. */
int contextTokens[KIND_COUNT][2];
void * currentContext[KIND_COUNT];
bool registered[KIND_COUNT];

/* Mode 0 or 1 registers the kind's handler with that context, 2 unregisters
   it; returns whether the kind is now registered. */
inline bool setCallback(int kind, int mode) {
	void * context = mode < 2 ? (void *) &contextTokens[kind][mode] : NULL;

	registered[kind] = mode < 2;
	currentContext[kind] = context;
	switch (kind) {
	case KIND_ATTACH: Gamepad_deviceAttachFunc(registered[kind] ? onAttach : NULL, context); break;
	case KIND_REMOVE: Gamepad_deviceRemoveFunc(registered[kind] ? onRemove : NULL, context); break;
	case KIND_DOWN: Gamepad_buttonDownFunc(registered[kind] ? onDown : NULL, context); break;
	case KIND_UP: Gamepad_buttonUpFunc(registered[kind] ? onUp : NULL, context); break;
	default: Gamepad_axisMoveFunc(registered[kind] ? onAxis : NULL, context); break;
	}
	return registered[kind];
}

inline bool allRegistered() {
	for (int kind = 0; kind < KIND_COUNT; kind++) {
		if (!registered[kind]) {
			return false;
		}
	}
	return true;
}

inline bool listed(const struct Gamepad_device * device) {
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		if (Gamepad_deviceAtIndex(index) == device) {
			return true;
		}
	}
	return false;
}

/* What every callback checks first: delivery allowed (when the halt applies
   to this callback), its own context, a record that is listed. */
inline void checkCallbackEntry(Kind kind, const struct Gamepad_device * device, void * context, bool haltApplies) {
	if (haltApplies) {
		FUZZ_CHECK(!Gamepad_deliveryHalted, "callback %d made while delivery is halted", kind);
	}
	FUZZ_CHECK(context == currentContext[kind], "callback %d got another context", kind);
	FUZZ_CHECK(device != NULL, "callback %d without a record", kind);
	FUZZ_CHECK(listed(device), "callback %d about device %u, which is not listed", kind, device->deviceID);
}

/* The reactions every target knows, numbered alike in all three; a target's
   own reactions follow, from REACT_COMMON_COUNT on. */
enum CommonReaction {
	REACT_NONE,
	REACT_HALT,
	REACT_SHUTDOWN,
	REACT_INIT,
	REACT_DETECT,
	REACT_PROCESS,
	REACT_COMMON_COUNT
};

/* Defined by each target: start and stop the backend, keeping its model. */
void doInit();
void doShutdown();

/* Runs a common reaction; false when the action is one of the target's own. */
inline bool runCommonReaction(unsigned action) {
	switch (action) {
	case REACT_NONE: return true;
	case REACT_HALT: Gamepad_deliveryHalted = true; return true;
	case REACT_SHUTDOWN: doShutdown(); return true;
	case REACT_INIT: doInit(); return true;
	case REACT_DETECT: Gamepad_detectDevices(); return true;
	case REACT_PROCESS: Gamepad_processEvents(); return true;
	default: return false;
	}
}

/* A reaction the program scripted: what a callback does once its checks have
   passed, on which target, with an argument of the target's own width. */
template <typename Argument>
struct PendingReaction {
	uint8_t action;
	uint8_t target;
	Argument argument;
};

/* Scripted reactions in order; each callback runs the next one as its last step. */
template <typename Argument>
struct ReactionQueue {
	std::deque<PendingReaction<Argument>> pending;
	void (*run)(const PendingReaction<Argument> & reaction);

	void add(uint8_t action, uint8_t target, Argument argument) {
		pending.push_back(PendingReaction<Argument>{action, target, argument});
	}

	void runNext() {
		if (!pending.empty()) {
			PendingReaction<Argument> reaction = pending.front();

			pending.pop_front();
			run(reaction);
		}
	}

	void clear() { pending.clear(); }
};

/* What the callbacks delivered of one device: each button and axis as last told. */
struct Shadow {
	std::vector<bool> buttons;
	std::vector<float> axes;
};

/* A shadow holding what the record holds now. */
inline Shadow shadowFromRecord(const struct Gamepad_device * device) {
	Shadow shadow;

	shadow.buttons.assign(device->buttonStates, device->buttonStates + device->numButtons);
	shadow.axes.assign(device->axisStates, device->axisStates + device->numAxes);
	return shadow;
}

/* Each button and axis delivered equals the record's. */
inline void checkShadowMatches(const Shadow & shadow, const struct Gamepad_device * device) {
	for (uint32_t button = 0; button < device->numButtons; button++) {
		FUZZ_CHECK(shadow.buttons[button] == device->buttonStates[button], "device %u button %u: delivered %d, record %d",
			device->deviceID, button, (int) shadow.buttons[button], (int) device->buttonStates[button]);
	}
	for (uint32_t axis = 0; axis < device->numAxes; axis++) {
		FUZZ_CHECK(shadow.axes[axis] == device->axisStates[axis], "device %u axis %u: delivered %g, record %g",
			device->deviceID, axis, shadow.axes[axis], device->axisStates[axis]);
	}
}

/* Outside callbacks. While out of step (some kind was unregistered), the
   shadows start over from the records once every kind is registered again.
   In step, every listed record has a shadow equal to it, and every shadow
   belongs to a listed record (a record that left unannounced would keep its
   shadow). */
inline void checkShadows(std::map<uint32_t, Shadow> & shadows, bool & synced) {
	if (!synced) {
		if (allRegistered()) {
			shadows.clear();
			for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
				struct Gamepad_device * device = Gamepad_deviceAtIndex(index);
				shadows[device->deviceID] = shadowFromRecord(device);
			}
			synced = true;
		}
		return;
	}
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);
		auto found = shadows.find(device->deviceID);

		FUZZ_CHECK(found != shadows.end(), "device %u listed but never announced", device->deviceID);
		checkShadowMatches(found->second, device);
	}
	for (const auto & entry : shadows) {
		bool found = false;

		for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
			found = found || Gamepad_deviceAtIndex(index)->deviceID == entry.first;
		}
		FUZZ_CHECK(found, "device %u left the list without a removal notification", entry.first);
	}
}

/* The bridge clears the halt flag on the way into an application call unless
   the program keeps it set; returns whether it is set as the call starts. */
inline bool enterApplicationCall(bool keepHalt) {
	if (!keepHalt) {
		Gamepad_deliveryHalted = false;
	}
	return Gamepad_deliveryHalted;
}

}

#endif
