/*
 * The XInput backend's own record of a device (Gamepad_device.privateData)
 * and the poll state it keeps per user index. For the backend, and for the
 * fuzzer and tests that look inside a record.
 */
#ifndef GAMEPAD_WINDOWS_PRIVATE_H
#define GAMEPAD_WINDOWS_PRIVATE_H

#include <windows.h>
#include <xinput.h>

#include <stdbool.h>

#define XINPUT_NUM_BUTTONS 14
#define XINPUT_NUM_AXES 6

/* A record's own data. */
struct XInputDeviceData {
	DWORD userIndex;
};

/* What a poll reads and writes, kept per user index in a static array so
   that an idle poll reaches it without going through the record. A user
   index has at most one listed record, and a record is only made for a user
   index with none listed, so an entry is never shared; an operation that
   finds its record gone after a callback does not touch the entry again.
   Entries of 24 bytes, 8-aligned: the idle compare's two 8-byte loads never
   cross a cache line. */
struct alignas(8) XInputPollState {
	XINPUT_STATE lastState;
	/* Set by the first successful poll: a poll from the attach callback has
	   then reported a newer state than the one read at detection. */
	bool polled;
};

#endif
