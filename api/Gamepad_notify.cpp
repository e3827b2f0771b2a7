/* The five notifications shared by the backends. */
#include "Gamepad_notify.h"
#include "Gamepad_private.h"

#include <stddef.h>

extern "C" {

// Turns a backend's event into a call of the registered callback with its context. For input
// events the timestamp comes from the clock function the backend passes, this one being for events
// that carry their own time. The context must point at a double that stays valid until the clock
// has been read.
double Gamepad_givenTime(const void * clockContext) {
	return *(const double *) clockContext;
}

void Gamepad_notifyDeviceAttach(struct Gamepad_device * device) {
	Gamepad_deviceAttachCallbackFunc callback = Gamepad_deviceAttachCallback;

	if (callback != NULL) {
		// The callback may free the record or change the registration, so nothing is read after
		// it.
		callback(device, Gamepad_deviceAttachContext);
	}
}

void Gamepad_notifyDeviceRemove(struct Gamepad_device * device) {
	Gamepad_deviceRemoveCallbackFunc callback = Gamepad_deviceRemoveCallback;

	if (callback != NULL) {
		callback(device, Gamepad_deviceRemoveContext);
	}
}

void Gamepad_notifyButtonDown(struct Gamepad_device * device, uint32_t buttonID,
		Gamepad_clockFunc clock, const void * clockContext) {
	Gamepad_buttonDownCallbackFunc callback = Gamepad_buttonDownCallback;

	if (callback != NULL) {
		// Read before the callback runs, so the callback's own running time does not shift the
		// timestamp.
		double timestamp = clock(clockContext);

		callback(device, buttonID, timestamp, Gamepad_buttonDownContext);
	}
}

void Gamepad_notifyButtonUp(struct Gamepad_device * device, uint32_t buttonID,
		Gamepad_clockFunc clock, const void * clockContext) {
	Gamepad_buttonUpCallbackFunc callback = Gamepad_buttonUpCallback;

	if (callback != NULL) {
		double timestamp = clock(clockContext);

		callback(device, buttonID, timestamp, Gamepad_buttonUpContext);
	}
}

void Gamepad_notifyButton(struct Gamepad_device * device, uint32_t buttonID, bool pressed,
		Gamepad_clockFunc clock, const void * clockContext) {
	// Chooses by the given state, not the record's, so it works whether the backend stores the
	// state before or after notifying.
	if (pressed) {
		Gamepad_notifyButtonDown(device, buttonID, clock, clockContext);
	} else {
		Gamepad_notifyButtonUp(device, buttonID, clock, clockContext);
	}
}

void Gamepad_notifyAxisMove(struct Gamepad_device * device, uint32_t axisID,
		float value, float lastValue, Gamepad_clockFunc clock, const void * clockContext) {
	Gamepad_axisMoveCallbackFunc callback = Gamepad_axisMoveCallback;

	if (callback != NULL) {
		double timestamp = clock(clockContext);

		// Both values are passed as copies, since the record may already hold the new value.
		callback(device, axisID, value, lastValue, timestamp, Gamepad_axisMoveContext);
	}
}

}
