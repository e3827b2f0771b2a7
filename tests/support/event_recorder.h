/*
 * One recorder of the five Gamepad API callbacks for every native test:
 * each notification becomes a RecordedEvent, in order, with what the callback
 * saw of the record at that moment; a test may react inside the callback.
 */
#ifndef EVENT_RECORDER_H
#define EVENT_RECORDER_H

#include <stdint.h>

#include <functional>
#include <ostream>
#include <vector>

#include "Gamepad.h"

enum class EventKind { attach, remove, down, up, axis };

struct RecordedEvent {
	EventKind kind;
	uint32_t deviceID;
	uint32_t number;     /* button or axis number; for attach the button count */
	float value;         /* axis: new value; attach: the axis count */
	float lastValue;     /* axis: previous value */
	double timestamp;    /* input events only; not compared */
	bool buttonSeen;     /* buttonStates[number] inside a button callback; not compared */
	float axisSeen;      /* axisStates[number] inside an axis callback; not compared */
	void * context;      /* the context the callback got; not compared */
};

/* Equal in kind, device, number and values; timestamps and states seen are
   checked by the tests that care about them. */
bool operator==(const RecordedEvent & left, const RecordedEvent & right);
bool operator!=(const RecordedEvent & left, const RecordedEvent & right);
std::ostream & operator<<(std::ostream & out, const RecordedEvent & event);

RecordedEvent attachEvent(uint32_t deviceID, uint32_t numButtons, uint32_t numAxes);
RecordedEvent removeEvent(uint32_t deviceID);
RecordedEvent downEvent(uint32_t deviceID, uint32_t buttonID);
RecordedEvent upEvent(uint32_t deviceID, uint32_t buttonID);
RecordedEvent axisEvent(uint32_t deviceID, uint32_t axisID, float value, float lastValue);

/* Every recorded notification, in order. */
extern std::vector<RecordedEvent> recordedEvents;
/* Runs inside each callback right after its event is recorded. */
extern std::function<void(const RecordedEvent &, struct Gamepad_device *)> onRecordedEvent;

/* The five recorders, for a test that registers them itself, with contexts
   of its own. */
void recordDeviceAttach(struct Gamepad_device * device, void * context);
void recordDeviceRemove(struct Gamepad_device * device, void * context);
void recordButtonDown(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context);
void recordButtonUp(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context);
void recordAxisMove(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue,
	double timestamp, void * context);

/* Registers the five recorders with null contexts; clears the events and the reaction. */
void installEventRecorder(void);
/* Registers null callbacks for all five and drops the reaction. */
void removeEventRecorder(void);
/* Hands over the events recorded so far and starts a new list. */
std::vector<RecordedEvent> takeRecordedEvents(void);

#endif
