/* The device list operations and the take-a-value step shared by the backends. */
#include "Gamepad_devices.h"

#include <stdlib.h>
#include <string.h>

// Keeps a backend's device list in ascending identifier order and stores new control values in its
// records. Callbacks may change the list, so records are found again by identifier and not by a
// remembered position or pointer. The take functions store first and notify second, and a removal
// notifies first and unlists second. This counter is the only state held here; the rest lives in
// the caller's list and records.
static uint32_t nextDeviceID = 0;

extern "C" {

uint32_t Gamepad_newDeviceID(void) {
	return nextDeviceID++;
}

uint32_t Gamepad_findDevice(const struct Gamepad_deviceList * list, uint32_t deviceID) {
	uint32_t position;

	for (position = 0; position < list->count; position++) {
		if (list->devices[position]->deviceID == deviceID) {
			return position;
		}
	}
	return GAMEPAD_DEVICE_NOT_FOUND;
}

uint32_t Gamepad_positionAfter(const struct Gamepad_deviceList * list, uint32_t deviceID) {
	uint32_t position;

	// Needs ascending identifiers. With 3, 5, 9 listed and 5 given, the answer is 2; if 5 has left
	// meanwhile it is 1, which is still record 9.
	for (position = 0; position < list->count; position++) {
		if (list->devices[position]->deviceID > deviceID) {
			return position;
		}
	}
	return list->count;
}

struct Gamepad_device * Gamepad_listedAt(const struct Gamepad_deviceList * list, uint32_t position) {
	return position < list->count ? list->devices[position] : NULL;
}

bool Gamepad_appendDevice(struct Gamepad_deviceList * list, struct Gamepad_device * device) {
	struct Gamepad_device ** grown = (struct Gamepad_device **) realloc(list->devices,
		((size_t) list->count + 1) * sizeof(struct Gamepad_device *));

	if (grown == NULL) {
		return false;
	}
	// The array may have moved, so the new pointer is stored before use. On failure the old array
	// and the count stay as they were, and the record remains the caller's to free.
	list->devices = grown;
	list->devices[list->count++] = device;
	return true;
}

void Gamepad_unlistDevice(struct Gamepad_deviceList * list, uint32_t position) {
	list->count--;
	// The count is already lowered: taking position 1 out of 4 moves 3 - 1 = 2 pointers. The
	// position must be a listed one.
	memmove(&list->devices[position], &list->devices[position + 1],
		(size_t) (list->count - position) * sizeof(struct Gamepad_device *));
}

void Gamepad_freeListed(struct Gamepad_deviceList * list,
		void (* freeDevice)(struct Gamepad_device * device)) {
	uint32_t position;

	for (position = 0; position < list->count; position++) {
		freeDevice(list->devices[position]);
		list->devices[position] = NULL;
	}
	list->count = 0;
}

uint32_t Gamepad_removeDevice(struct Gamepad_deviceList * list, struct Gamepad_device * device) {
	// Copied first, because a shutdown inside the callback frees the record.
	uint32_t deviceID = device->deviceID;
	struct Gamepad_removal removal = {deviceID, list->removals};
	uint32_t position;

	list->removals = &removal;
	Gamepad_notifyDeviceRemove(device);
	// Nested removals finish in reverse order, so this entry is the head again. It must be
	// unlinked before its stack frame ends.
	list->removals = removal.next;
	position = Gamepad_findDevice(list, deviceID);
	if (position != GAMEPAD_DEVICE_NOT_FOUND) {
		Gamepad_unlistDevice(list, position);
	}
	return position;
}

bool Gamepad_storeButton(struct Gamepad_device * device, uint32_t buttonID, bool pressed) {
	if (device->buttonStates[buttonID] == pressed) {
		return false;
	}
	device->buttonStates[buttonID] = pressed;
	return true;
}

bool Gamepad_storeAxis(struct Gamepad_device * device, uint32_t axisID, float value,
		float * lastValue) {
	*lastValue = device->axisStates[axisID];
	device->axisStates[axisID] = value;
	return value != *lastValue;
}

bool Gamepad_takeButton(struct Gamepad_device * device, uint32_t buttonID, bool pressed,
		Gamepad_clockFunc clock, const void * clockContext) {
	if (!Gamepad_storeButton(device, buttonID, pressed)) {
		return false;
	}
	// The record may be freed once this returns, so it is not touched afterwards.
	Gamepad_notifyButton(device, buttonID, pressed, clock, clockContext);
	return true;
}

bool Gamepad_takeAxis(struct Gamepad_device * device, uint32_t axisID, float value,
		Gamepad_clockFunc clock, const void * clockContext) {
	float lastValue;

	if (!Gamepad_storeAxis(device, axisID, value, &lastValue)) {
		return false;
	}
	Gamepad_notifyAxisMove(device, axisID, value, lastValue, clock, clockContext);
	return true;
}

}
