/*
 * The device list and the step by which a new control value reaches a
 * record, shared by every backend. Each backend keeps the storage of its
 * list (XInput four fixed slots, HID and evdev a heap array grown by one);
 * these operations work on any of them. Loops shaped by the platform stay
 * in the backend, on this list.
 *
 * The list is in identifier order (identifiers only grow), so after a
 * callback a loop finds its record again with Gamepad_findDevice, or goes on
 * with Gamepad_positionAfter the identifier it was at, whatever the callback
 * did to the list.
 *
 * Internal to the library: hidden, never exported by any deliverable.
 * Thread: the library's thread only.
 */
#ifndef GAMEPAD_DEVICES_H
#define GAMEPAD_DEVICES_H

#include <stddef.h>

#include "Gamepad.h"
#include "Gamepad_notify.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What Gamepad_findDevice answers for an identifier that is not listed. */
#define GAMEPAD_DEVICE_NOT_FOUND UINT32_MAX

/* A removal being announced: one per Gamepad_removeDevice under way, on
   its stack, newest first. */
struct Gamepad_removal {
	uint32_t deviceID;
	struct Gamepad_removal * next;
};

struct Gamepad_deviceList {
	struct Gamepad_device ** devices;
	uint32_t count;
	struct Gamepad_removal * removals;
};

/* The next identifier: one counter for the process, never reset, so an
   identifier is never handed out twice, not even across a shutdown. */
GAMEPAD_INTERNAL uint32_t Gamepad_newDeviceID(void);

/* List position of the record with this identifier, or GAMEPAD_DEVICE_NOT_FOUND. */
GAMEPAD_INTERNAL uint32_t Gamepad_findDevice(const struct Gamepad_deviceList * list, uint32_t deviceID);

/* The position of the first record with a larger identifier, or the count. */
GAMEPAD_INTERNAL uint32_t Gamepad_positionAfter(const struct Gamepad_deviceList * list, uint32_t deviceID);

/* The record at a list position, or null past the end. */
GAMEPAD_INTERNAL struct Gamepad_device * Gamepad_listedAt(const struct Gamepad_deviceList * list,
	uint32_t position);

/* Appends a record to a heap list, growing it by one; false when it cannot grow. */
GAMEPAD_INTERNAL bool Gamepad_appendDevice(struct Gamepad_deviceList * list, struct Gamepad_device * device);

/* Takes the record at a position off the list; those after it move up. */
GAMEPAD_INTERNAL void Gamepad_unlistDevice(struct Gamepad_deviceList * list, uint32_t position);

/* Whether the removal of this record is being announced: an operation called
   from its removal callback neither reports nor removes it a second time. */
static inline bool Gamepad_isRemoving(const struct Gamepad_deviceList * list, uint32_t deviceID) {
	const struct Gamepad_removal * removal;

	for (removal = list->removals; removal != NULL; removal = removal->next) {
		if (removal->deviceID == deviceID) {
			return true;
		}
	}
	return false;
}

/* Frees every listed record with freeDevice, without removal notifications,
   and empties the list; its storage stays. */
GAMEPAD_INTERNAL void Gamepad_freeListed(struct Gamepad_deviceList * list,
	void (* freeDevice)(struct Gamepad_device * device));

/* Announces the removal of a listed record, then, unless the callback has
   already taken it off (a shutdown inside it frees every record), takes it
   off the list. Returns the position it had, for the caller to free it and
   move what it keeps beside the list, or GAMEPAD_DEVICE_NOT_FOUND when
   there is nothing left to do. The record stays listed during its callback,
   and Gamepad_isRemoving answers true for it meanwhile. */
GAMEPAD_INTERNAL uint32_t Gamepad_removeDevice(struct Gamepad_deviceList * list,
	struct Gamepad_device * device);

/* Stores a new button state in the record; true when it differs from the
   state it replaces (a repeat changes nothing). */
GAMEPAD_INTERNAL bool Gamepad_storeButton(struct Gamepad_device * device, uint32_t buttonID,
	bool pressed);

/* Stores a new axis value in the record and gives the value it replaces;
   true when the two differ. */
GAMEPAD_INTERNAL bool Gamepad_storeAxis(struct Gamepad_device * device, uint32_t axisID,
	float value, float * lastValue);

/* Takes a new button state: when it differs from the record's, stores it,
   then notifies (the callback sees the new state). True when it notified:
   the callback may have removed the record or stopped the backend. */
GAMEPAD_INTERNAL bool Gamepad_takeButton(struct Gamepad_device * device, uint32_t buttonID,
	bool pressed, Gamepad_clockFunc clock, const void * clockContext);

/* The same for an axis value, notified with the value it replaces. */
GAMEPAD_INTERNAL bool Gamepad_takeAxis(struct Gamepad_device * device, uint32_t axisID,
	float value, Gamepad_clockFunc clock, const void * clockContext);

#ifdef __cplusplus
}
#endif

#endif
