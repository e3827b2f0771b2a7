/*
 * Shared fixture of the XInput backend tests: records every notification in
 * order, lets a test react inside a callback, and starts each case from a
 * stopped backend, a reset stand-in and cleared counters.
 */
#ifndef XINPUT_FIXTURE_H
#define XINPUT_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "xinput_standin.h"

enum EventKind { ATTACH, REMOVE, DOWN, UP, AXIS };

/* One notification as a callback saw it; the timestamp takes no part in comparisons. */
struct Event {
	EventKind kind;
	uint32_t deviceID;
	uint32_t number;
	float value;
	float lastValue;
	double timestamp;

	bool operator==(const Event & other) const {
		return kind == other.kind && deviceID == other.deviceID && number == other.number &&
			value == other.value && lastValue == other.lastValue;
	}
};

inline void PrintTo(const Event & event, std::ostream * out) {
	static const char * const names[] = { "attach", "remove", "down", "up", "axis" };

	*out << names[event.kind] << "(device " << event.deviceID;
	if (event.kind == DOWN || event.kind == UP) {
		*out << ", button " << event.number;
	} else if (event.kind == AXIS) {
		*out << ", axis " << event.number << ", " << event.value << " from " << event.lastValue;
	}
	*out << ")";
}

inline Event attachEvent(uint32_t deviceID) { return Event{ ATTACH, deviceID, 0, 0.0f, 0.0f, 0.0 }; }
inline Event removeEvent(uint32_t deviceID) { return Event{ REMOVE, deviceID, 0, 0.0f, 0.0f, 0.0 }; }
inline Event downEvent(uint32_t deviceID, uint32_t button) { return Event{ DOWN, deviceID, button, 0.0f, 0.0f, 0.0 }; }
inline Event upEvent(uint32_t deviceID, uint32_t button) { return Event{ UP, deviceID, button, 0.0f, 0.0f, 0.0 }; }
inline Event axisEvent(uint32_t deviceID, uint32_t axis, float value, float lastValue) {
	return Event{ AXIS, deviceID, axis, value, lastValue, 0.0 };
}

class XInputTest : public ::testing::Test {
protected:
	/* Every recorded notification, in order. */
	static std::vector<Event> events;
	/* Called after each notification is recorded, with the record it was about. */
	static std::function<void(const Event &, struct Gamepad_device *)> onEvent;
	/* What the callbacks saw of the record's state arrays at that moment. */
	static std::vector<bool> buttonStateSeen;
	static std::vector<float> axisStateSeen;

	/* Stopped backend, reset stand-in, recorders registered, counters cleared. */
	void SetUp() override {
		Gamepad_shutdown();
		XInputStandin_reset();
		Gamepad_deliveryHalted = false;
		events.clear();
		buttonStateSeen.clear();
		axisStateSeen.clear();
		onEvent = nullptr;
		registerAll();
		allocHooks_reset();
	}

	/* Stops the backend, unregisters everything and checks that nothing leaked. */
	void TearDown() override {
		onEvent = nullptr;
		Gamepad_shutdown();
		Gamepad_deliveryHalted = false;
		Gamepad_deviceAttachFunc(NULL, NULL);
		Gamepad_deviceRemoveFunc(NULL, NULL);
		Gamepad_buttonDownFunc(NULL, NULL);
		Gamepad_buttonUpFunc(NULL, NULL);
		Gamepad_axisMoveFunc(NULL, NULL);
		EXPECT_EQ(0, allocHooks_liveBlocks()) << "blocks left allocated after shutdown";
	}

	/* Points all five callbacks at the recorders. */
	static void registerAll() {
		Gamepad_deviceAttachFunc(recordAttach, NULL);
		Gamepad_deviceRemoveFunc(recordRemove, NULL);
		Gamepad_buttonDownFunc(recordDown, NULL);
		Gamepad_buttonUpFunc(recordUp, NULL);
		Gamepad_axisMoveFunc(recordAxis, NULL);
	}

	/* Keeps the notification, then lets the test react inside the callback. */
	static void record(const Event & event, struct Gamepad_device * device) {
		events.push_back(event);
		if (onEvent) {
			onEvent(event, device);
		}
	}

	/* The five recorders, registered with null contexts. */
	static void recordAttach(struct Gamepad_device * device, void *) {
		record(attachEvent(device->deviceID), device);
	}

	static void recordRemove(struct Gamepad_device * device, void *) {
		record(removeEvent(device->deviceID), device);
	}

	static void recordDown(struct Gamepad_device * device, uint32_t button, double timestamp, void *) {
		Event event = downEvent(device->deviceID, button);

		event.timestamp = timestamp;
		buttonStateSeen.push_back(device->buttonStates[button]);
		record(event, device);
	}

	static void recordUp(struct Gamepad_device * device, uint32_t button, double timestamp, void *) {
		Event event = upEvent(device->deviceID, button);

		event.timestamp = timestamp;
		buttonStateSeen.push_back(device->buttonStates[button]);
		record(event, device);
	}

	static void recordAxis(struct Gamepad_device * device, uint32_t axis, float value, float lastValue, double timestamp, void *) {
		Event event = axisEvent(device->deviceID, axis, value, lastValue);

		event.timestamp = timestamp;
		axisStateSeen.push_back(device->axisStates[axis]);
		record(event, device);
	}

	/* Starts the backend with controllers at these user indexes and returns
	   the identifier of the first one announced; the recorded attaches are
	   cleared. */
	static uint32_t startWith(std::initializer_list<DWORD> userIndexes) {
		for (DWORD userIndex : userIndexes) {
			XInputStandin_connect(userIndex);
		}
		Gamepad_init();
		EXPECT_EQ(userIndexes.size(), events.size()) << "attach notifications at init";
		uint32_t first = events.empty() ? 0 : events[0].deviceID;
		events.clear();
		return first;
	}

	/* The identifier of the record at a list position. */
	static uint32_t idAt(uint32_t position) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(position);

		EXPECT_NE(nullptr, device) << "no record at position " << position;
		return device != NULL ? device->deviceID : UINT32_MAX;
	}
};

#endif
