/* The shared recorder of the five Gamepad API callbacks. */
#include "event_recorder.h"

#include <stddef.h>

// Filled by the five recorders through record(). It grows until installEventRecorder clears it or
// takeRecordedEvents empties it.
std::vector<RecordedEvent> recordedEvents;
std::function<void(const RecordedEvent &, struct Gamepad_device *)> onRecordedEvent;

// Values are compared exactly, without tolerance, and the previous value counts too: an axis going
// from 0 to 1 differs from one going from -1 to 1. Fields a kind does not use are zero on both
// sides.
bool operator==(const RecordedEvent & left, const RecordedEvent & right) {
	return left.kind == right.kind && left.deviceID == right.deviceID && left.number == right.number &&
		left.value == right.value && left.lastValue == right.lastValue;
}

bool operator!=(const RecordedEvent & left, const RecordedEvent & right) {
	return !(left == right);
}

// GoogleTest prints events with this when an expectation fails.
std::ostream & operator<<(std::ostream & out, const RecordedEvent & event) {
	switch (event.kind) {
		case EventKind::attach:
			return out << "attach(device " << event.deviceID << ", " << event.number << " buttons, "
				<< event.value << " axes)";
		case EventKind::remove:
			return out << "remove(device " << event.deviceID << ")";
		case EventKind::down:
			return out << "down(device " << event.deviceID << ", button " << event.number << ")";
		case EventKind::up:
			return out << "up(device " << event.deviceID << ", button " << event.number << ")";
		case EventKind::axis:
			return out << "axis(device " << event.deviceID << ", axis " << event.number << ", "
				<< event.value << " from " << event.lastValue << ")";
	}
	// Reached only when kind holds none of the five enumerators.
	return out << "unknown event";
}

static RecordedEvent makeEvent(EventKind kind, uint32_t deviceID, uint32_t number, float value, float lastValue) {
	// Positional, so the order must follow the fields of RecordedEvent. The last four are
	// placeholders that the recorders overwrite where they apply; expected events keep them.
	RecordedEvent event = { kind, deviceID, number, value, lastValue, 0.0, false, 0.0f, NULL };

	return event;
}

RecordedEvent attachEvent(uint32_t deviceID, uint32_t numButtons, uint32_t numAxes) {
	// The axis count travels in the float value: a pad with 4 buttons and 2 axes gives number 4
	// and value 2.
	return makeEvent(EventKind::attach, deviceID, numButtons, (float) numAxes, 0.0f);
}

RecordedEvent removeEvent(uint32_t deviceID) {
	return makeEvent(EventKind::remove, deviceID, 0, 0.0f, 0.0f);
}

RecordedEvent downEvent(uint32_t deviceID, uint32_t buttonID) {
	return makeEvent(EventKind::down, deviceID, buttonID, 0.0f, 0.0f);
}

RecordedEvent upEvent(uint32_t deviceID, uint32_t buttonID) {
	return makeEvent(EventKind::up, deviceID, buttonID, 0.0f, 0.0f);
}

RecordedEvent axisEvent(uint32_t deviceID, uint32_t axisID, float value, float lastValue) {
	return makeEvent(EventKind::axis, deviceID, axisID, value, lastValue);
}

static void record(RecordedEvent event, struct Gamepad_device * device, void * context) {
	event.context = context;
	// Stored before the reaction runs, so events caused from inside the reaction land behind this
	// one.
	recordedEvents.push_back(event);
	if (onRecordedEvent) {
		// Passes the local copy, not the stored element: the reaction may cause more events or
		// take the list, which would invalidate a reference into it.
		onRecordedEvent(event, device);
	}
}

void recordDeviceAttach(struct Gamepad_device * device, void * context) {
	record(attachEvent(device->deviceID, device->numButtons, device->numAxes), device, context);
}

void recordDeviceRemove(struct Gamepad_device * device, void * context) {
	record(removeEvent(device->deviceID), device, context);
}

static void recordButton(EventKind kind, struct Gamepad_device * device, uint32_t buttonID, double timestamp,
		void * context) {
	RecordedEvent event = makeEvent(kind, device->deviceID, buttonID, 0.0f, 0.0f);

	event.timestamp = timestamp;
	// The range check comes first, so a button number the device does not have gives false and
	// never reads past buttonStates. The state is copied now because the record may change after
	// the callback.
	event.buttonSeen = buttonID < device->numButtons && device->buttonStates[buttonID];
	record(event, device, context);
}

void recordButtonDown(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	recordButton(EventKind::down, device, buttonID, timestamp, context);
}

void recordButtonUp(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	recordButton(EventKind::up, device, buttonID, timestamp, context);
}

void recordAxisMove(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue,
		double timestamp, void * context) {
	RecordedEvent event = axisEvent(device->deviceID, axisID, value, lastValue);

	event.timestamp = timestamp;
	// An axis number out of range gives 0, which looks the same as an axis whose state is 0.
	event.axisSeen = axisID < device->numAxes ? device->axisStates[axisID] : 0.0f;
	record(event, device, context);
}

void installEventRecorder(void) {
	recordedEvents.clear();
	onRecordedEvent = nullptr;
	Gamepad_deviceAttachFunc(recordDeviceAttach, NULL);
	Gamepad_deviceRemoveFunc(recordDeviceRemove, NULL);
	Gamepad_buttonDownFunc(recordButtonDown, NULL);
	Gamepad_buttonUpFunc(recordButtonUp, NULL);
	Gamepad_axisMoveFunc(recordAxisMove, NULL);
}

// The recorded events are left in place and can still be read afterwards.
void removeEventRecorder(void) {
	onRecordedEvent = nullptr;
	Gamepad_deviceAttachFunc(NULL, NULL);
	Gamepad_deviceRemoveFunc(NULL, NULL);
	Gamepad_buttonDownFunc(NULL, NULL);
	Gamepad_buttonUpFunc(NULL, NULL);
	Gamepad_axisMoveFunc(NULL, NULL);
}

std::vector<RecordedEvent> takeRecordedEvents(void) {
	std::vector<RecordedEvent> taken;

	// The swap leaves the shared list empty without copying any event. The reaction stays
	// installed and goes on running for later events.
	taken.swap(recordedEvents);
	return taken;
}
