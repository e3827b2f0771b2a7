/*
 * XInput backend: up to four controllers at the XInput user indexes 0 to 3,
 * found by detection and polled for changes. Every controller gets the same
 * 14 buttons and 6 axes.
 *
 * Thread: all of it runs on the library's thread; callbacks are made
 * synchronously inside Gamepad_init, Gamepad_detectDevices and
 * Gamepad_processEvents. A callback may call any Gamepad_ operation: the list
 * is kept in identifier order, so after every callback the running operation
 * finds its record again by identifier (or resumes with the next identifier)
 * and never touches a record it no longer finds.
 */
#include <windows.h>
#include <xinput.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Gamepad.h"
#include "Gamepad_describe.h"
#include "Gamepad_devices.h"
#include "Gamepad_notify.h"
#include "Gamepad_private.h"
#include "Gamepad_rumble.h"
#include "Gamepad_windows_private.h"

#define XINPUT_DESCRIPTION "XInput Gamepad"

static bool inited = false;
static struct XInputPollState pollStates[XUSER_MAX_COUNT];
/* Four fixed slots, in identifier order. */
static struct Gamepad_device * slots[XUSER_MAX_COUNT];
static struct Gamepad_deviceList deviceList = {slots, 0, NULL};
/* The user index of slots[position], moved with it. */
static DWORD listedUserIndexes[XUSER_MAX_COUNT];
static bool inProcessEvents = false;
static LONGLONG frequency = 0;
/* Set once the frequency has been asked for: a counter without a frequency
   (0) is not asked again at every notification. */
static bool frequencyAsked = false;
/* The motors each user index was set running, and when they are due to
   stop, in seconds on the performance counter. XInput keeps a speed until
   it is told another, so the end is this backend's to enforce: at the
   first processEvents or detectDevices after it. */
static bool rumbling[XUSER_MAX_COUNT];
static double rumbleEnds[XUSER_MAX_COUNT];
static uint32_t numRumbling = 0;

/* Seconds on the performance counter, or 0 when it has no frequency. */
static double currentTimestamp(const void * unused) {
	(void) unused;
	LARGE_INTEGER counter;

	if (!frequencyAsked) {
		LARGE_INTEGER counterFrequency;

		counterFrequency.QuadPart = 0;
		QueryPerformanceFrequency(&counterFrequency);
		frequency = counterFrequency.QuadPart;
		frequencyAsked = true;
	}
	counter.QuadPart = 0;
	QueryPerformanceCounter(&counter);
	if (frequency <= 0) {
		return 0.0;
	}
	return (double) counter.QuadPart / (double) frequency;
}

/* ---- Rumble -------------------------------------------------------------- */

/* Sets both motor speeds of a user index; true when XInput took them. */
static bool setMotors(DWORD userIndex, WORD low, WORD high) {
	XINPUT_VIBRATION vibration;

	vibration.wLeftMotorSpeed = low;
	vibration.wRightMotorSpeed = high;
	return XInputSetState(userIndex, &vibration) == ERROR_SUCCESS;
}

/* Forgets a user index's running rumble, without telling XInput. */
static void forgetRumble(DWORD userIndex) {
	if (rumbling[userIndex]) {
		rumbling[userIndex] = false;
		numRumbling--;
	}
}

/* Stops a user index's motors when they run. */
static void stopMotors(DWORD userIndex) {
	if (rumbling[userIndex]) {
		forgetRumble(userIndex);
		setMotors(userIndex, 0, 0);
	}
}

/* Stops every rumble whose time is up; out of line, as it runs only while
   some motor turns. */
__attribute__((noinline)) static void stopExpiredRumbles(void) {
	double now = currentTimestamp(NULL);
	DWORD userIndex;

	for (userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		if (rumbling[userIndex] && now >= rumbleEnds[userIndex]) {
			stopMotors(userIndex);
		}
	}
}

/* An application that ends without shutdown leaves no motor running: when
   the process exits or the library is unloaded, every other thread has
   stopped or can no longer call in, so nothing else touches these statics. */
__attribute__((destructor)) static void stopMotorsAtUnload(void) {
	DWORD userIndex;

	for (userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		stopMotors(userIndex);
	}
}

/* The wButtons bit of button j: buttons 10 to 13 skip the two reserved bits. */
static WORD buttonMask(uint32_t buttonID) {
	uint32_t bit = buttonID < XINPUT_NUM_BUTTONS - 4 ? buttonID : buttonID + 2;

	return (WORD) (1u << bit);
}

/* The six raw source fields in axis order, widened to int. */
static void axisRawValues(const XINPUT_GAMEPAD * gamepad, int raw[XINPUT_NUM_AXES]) {
	raw[0] = gamepad->sThumbLX;
	raw[1] = gamepad->sThumbLY;
	raw[2] = gamepad->sThumbRX;
	raw[3] = gamepad->sThumbRY;
	raw[4] = gamepad->bLeftTrigger;
	raw[5] = gamepad->bRightTrigger;
}

/* Copies one axis's raw field, so an axis counts as seen only once it is reported. */
static void copyAxisField(XINPUT_GAMEPAD * to, const XINPUT_GAMEPAD * from, uint32_t axisID) {
	switch (axisID) {
	case 0: to->sThumbLX = from->sThumbLX; break;
	case 1: to->sThumbLY = from->sThumbLY; break;
	case 2: to->sThumbRX = from->sThumbRX; break;
	case 3: to->sThumbRY = from->sThumbRY; break;
	case 4: to->bLeftTrigger = from->bLeftTrigger; break;
	default: to->bRightTrigger = from->bRightTrigger; break;
	}
}

/* An axis value in the record's units: sticks over 32767, triggers over 255, in single precision. */
static float axisValue(int raw, uint32_t axisID) {
	return axisID < 4 ? (float) raw / 32767.0f : (float) raw / 255.0f;
}

static struct XInputDeviceData * deviceData(const struct Gamepad_device * device) {
	return (struct XInputDeviceData *) device->privateData;
}

static struct XInputPollState * pollState(const struct Gamepad_device * device) {
	return &pollStates[deviceData(device)->userIndex];
}

/* Whether a record is still listed after a callback. */
static bool isListed(uint32_t deviceID) {
	return Gamepad_findDevice(&deviceList, deviceID) != GAMEPAD_DEVICE_NOT_FOUND;
}

/* The listed record for a user index, or null. */
static struct Gamepad_device * findUserIndexRecord(DWORD userIndex) {
	uint32_t position;

	for (position = 0; position < deviceList.count; position++) {
		if (listedUserIndexes[position] == userIndex) {
			return slots[position];
		}
	}
	return NULL;
}

/* Frees a record and everything it owns; the description is a constant. */
static void freeDevice(struct Gamepad_device * device) {
	free(device->privateData);
	free(device->axisStates);
	free(device->buttonStates);
	free(device);
}

/* Announces the removal of a listed record once, then unlists and frees it,
   with its user index beside it; a shutdown inside the callback has freed
   it already. */
static void removeDevice(struct Gamepad_device * device) {
	uint32_t position;

	/* The controller is gone, and its motors with it. */
	forgetRumble(deviceData(device)->userIndex);
	position = Gamepad_removeDevice(&deviceList, device);
	if (position == GAMEPAD_DEVICE_NOT_FOUND) {
		return;
	}
	memmove(&listedUserIndexes[position], &listedUserIndexes[position + 1],
		(deviceList.count - position) * sizeof(listedUserIndexes[0]));
	slots[deviceList.count] = NULL;
	freeDevice(device);
}

/* Reports, in button order, every button whose bit differs from the record;
   a button callback still sees the previous state. False when the report
   stops: delivery is halted or a callback took the record away. */
static bool reportButtons(struct Gamepad_device * device, struct XInputPollState * poll,
	const XINPUT_STATE * state) {
	uint32_t deviceID = device->deviceID;
	/* The old word with the bits reported so far taken from the new one:
	   kept on a halt, so that even a controller that goes back to its old
	   word before the next call gets the reported presses undone. */
	WORD reported = poll->lastState.Gamepad.wButtons;
	uint32_t buttonID;

	if (state->Gamepad.wButtons == reported) {
		return true;
	}
	for (buttonID = 0; buttonID < device->numButtons; buttonID++) {
		WORD mask = buttonMask(buttonID);
		bool pressed = (state->Gamepad.wButtons & mask) != 0;

		if (device->buttonStates[buttonID] != pressed) {
			if (Gamepad_deliveryHalted) {
				poll->lastState.Gamepad.wButtons = reported;
				return false;
			}
			Gamepad_notifyButton(device, buttonID, pressed, currentTimestamp, NULL);
			if (!isListed(deviceID)) {
				return false;
			}
			device->buttonStates[buttonID] = pressed;
		}
		reported = (WORD) ((reported & ~mask) | (state->Gamepad.wButtons & mask));
	}
	poll->lastState.Gamepad.wButtons = state->Gamepad.wButtons;
	return true;
}

/* Reports, in axis order, every axis whose raw field changed; an axis
   callback already sees the new value. False when the report stops. */
static bool reportAxes(struct Gamepad_device * device, struct XInputPollState * poll,
	const XINPUT_STATE * state) {
	uint32_t deviceID = device->deviceID;
	int raw[XINPUT_NUM_AXES];
	int lastRaw[XINPUT_NUM_AXES];
	uint32_t axisID;

	axisRawValues(&state->Gamepad, raw);
	axisRawValues(&poll->lastState.Gamepad, lastRaw);
	for (axisID = 0; axisID < XINPUT_NUM_AXES; axisID++) {
		if (raw[axisID] == lastRaw[axisID]) {
			continue;
		}
		if (Gamepad_deliveryHalted) {
			return false;
		}
		copyAxisField(&poll->lastState.Gamepad, &state->Gamepad, axisID);
		/* A different raw field is always a different value. */
		if (Gamepad_takeAxis(device, axisID, axisValue(raw[axisID], axisID), currentTimestamp, NULL) &&
		    !isListed(deviceID)) {
			return false;
		}
	}
	return true;
}

/* Reports the differences between the stored and the new state of a listed
   record, buttons then axes; poll is the record's entry. When the report
   stops, what was not reported stays different in lastState, so a later call
   reports it and nothing twice. */
static void reportChanges(struct Gamepad_device * device, struct XInputPollState * poll,
	const XINPUT_STATE * state) {
	if (reportButtons(device, poll, state) && reportAxes(device, poll, state)) {
		poll->lastState = *state;
	}
}

/* Fills a new record for a user index at rest: buttons released, axes at 0
   and a stored state to match, so that what the controller already holds is
   reported as changes right after the attach. False when out of memory. */
static bool fillDevice(struct Gamepad_device * device, DWORD userIndex, const XINPUT_STATE * state) {
	struct XInputPollState * poll = &pollStates[userIndex];
	struct XInputDeviceData * data;

	device->numButtons = XINPUT_NUM_BUTTONS;
	device->numAxes = XINPUT_NUM_AXES;
	device->vendorID = 0;
	device->productID = 0;
	device->description = XINPUT_DESCRIPTION;
	device->buttonStates = (bool *) calloc(XINPUT_NUM_BUTTONS, sizeof(bool));
	device->axisStates = (float *) calloc(XINPUT_NUM_AXES, sizeof(float));
	data = (struct XInputDeviceData *) calloc(1, sizeof(*data));
	device->privateData = data;
	if (device->buttonStates == NULL || device->axisStates == NULL || data == NULL) {
		return false;
	}
	data->userIndex = userIndex;
	memset(poll, 0, sizeof(*poll));
	poll->lastState.dwPacketNumber = state->dwPacketNumber;
	return true;
}

/* Creates, lists and announces the record for a newly connected controller,
   then reports its held state, unless the attach callback took the record
   away. A failed first state read or a
   failed allocation leaves the list as it was; the controller is tried
   again at the next detection. */
static void createDevice(DWORD userIndex) {
	struct Gamepad_device * device;
	XINPUT_STATE state;
	uint32_t deviceID;
	bool polling;

	if (deviceList.count >= XUSER_MAX_COUNT) {
		return;
	}
	device = (struct Gamepad_device *) calloc(1, sizeof(*device));
	if (device == NULL) {
		return;
	}
	deviceID = Gamepad_newDeviceID();
	device->deviceID = deviceID;
	memset(&state, 0, sizeof(state));
	if (XInputGetState(userIndex, &state) != ERROR_SUCCESS || !fillDevice(device, userIndex, &state)) {
		freeDevice(device);
		return;
	}

	slots[deviceList.count] = device;
	listedUserIndexes[deviceList.count] = userIndex;
	deviceList.count++;
	Gamepad_notifyDeviceAttach(device);
	if (!isListed(deviceID) || pollState(device)->polled) {
		return;
	}
	/* These reports count as a poll of this controller: a processEvents
	   called from one of them returns at once instead of reporting again
	   what this report has not finished. */
	polling = inProcessEvents;
	inProcessEvents = true;
	reportChanges(device, pollState(device), &state);
	inProcessEvents = polling;
}

/* Matches one user index against the list: creates a record for a newly
   connected controller, removes the record of one that is gone. */
static void detectUserIndex(DWORD userIndex) {
	XINPUT_CAPABILITIES capabilities;
	struct Gamepad_device * device;
	bool connected;

	memset(&capabilities, 0, sizeof(capabilities));
	connected = XInputGetCapabilities(userIndex, XINPUT_FLAG_GAMEPAD, &capabilities) == ERROR_SUCCESS;
	device = findUserIndexRecord(userIndex);
	if (device == NULL && connected) {
		createDevice(userIndex);
	} else if (device != NULL && !connected && !Gamepad_isRemoving(&deviceList, device->deviceID)) {
		removeDevice(device);
	}
}

/* The rest of a poll whose read failed or found a state other than the
   stored one, out of line so that the idle pass stays small. Returns the
   position the pass goes on from, or GAMEPAD_DEVICE_NOT_FOUND to end it: after a
   removal the pass starts over, after a report it looks for the next
   identifier, since the callbacks may have changed the list, shut the
   backend down or halted delivery. */
__attribute__((noinline)) static uint32_t finishPoll(uint32_t position, DWORD result,
	const XINPUT_STATE * state) {
	struct Gamepad_device * device = slots[position];
	struct XInputDeviceData * data = deviceData(device);
	struct XInputPollState * poll = &pollStates[data->userIndex];
	uint32_t deviceID = device->deviceID;

	if (result == ERROR_DEVICE_NOT_CONNECTED && !Gamepad_isRemoving(&deviceList, deviceID)) {
		removeDevice(device);
		return inited && !Gamepad_deliveryHalted ? 0 : GAMEPAD_DEVICE_NOT_FOUND;
	}
	if (result != ERROR_SUCCESS) {
		return position + 1;
	}
	poll->polled = true;
	if (memcmp(&state->Gamepad, &poll->lastState.Gamepad, sizeof(state->Gamepad)) == 0) {
		poll->lastState.dwPacketNumber = state->dwPacketNumber;
		return position + 1;
	}
	if (Gamepad_isRemoving(&deviceList, deviceID)) {
		return position + 1;
	}
	reportChanges(device, poll, state);
	return inited && !Gamepad_deliveryHalted ? Gamepad_positionAfter(&deviceList, deviceID) :
		GAMEPAD_DEVICE_NOT_FOUND;
}

/* ---- Gamepad API operations ------------------------------------------ */

extern "C" {

/* Starts the backend and announces the controllers already plugged in. */
void Gamepad_init(void) {
	if (inited) {
		return;
	}
	inited = true;
	Gamepad_detectDevices();
}

/* Frees every record without removal callbacks and stops the backend. */
void Gamepad_shutdown(void) {
	uint32_t position;

	if (!inited) {
		return;
	}
	for (position = 0; position < deviceList.count; position++) {
		stopMotors(listedUserIndexes[position]);
	}
	Gamepad_freeListed(&deviceList, freeDevice);
	inited = false;
}

/* The number of listed controllers. */
uint32_t Gamepad_numDevices(void) {
	return deviceList.count;
}

/* The record at a list position, or null past the end. */
struct Gamepad_device * Gamepad_deviceAtIndex(uint32_t index) {
	return Gamepad_listedAt(&deviceList, index);
}

/* Matches the list against the four user indexes, creating and removing
   records; stops when delivery is halted and leaves the rest for next time. */
void Gamepad_detectDevices(void) {
	DWORD userIndex;

	if (numRumbling > 0) {
		stopExpiredRumbles();
	}
	for (userIndex = 0; inited && !Gamepad_deliveryHalted && userIndex < XUSER_MAX_COUNT; userIndex++) {
		detectUserIndex(userIndex);
	}
}

/* Polls every listed controller in identifier order and reports what
   changed; a controller found unplugged is removed and the pass starts over
   from the first record. A poll that finds the stored state, packet number
   included, makes no callback, so the list is unchanged and the pass takes
   the next position; everything else is left to finishPoll. */
void Gamepad_processEvents(void) {
	uint32_t position = 0;

	if (!inited || inProcessEvents) {
		return;
	}
	if (numRumbling > 0) {
		stopExpiredRumbles();
	}
	if (Gamepad_deliveryHalted) {
		return;
	}
	inProcessEvents = true;
	while (position < deviceList.count) {
		DWORD userIndex = listedUserIndexes[position];
		struct XInputPollState * poll = &pollStates[userIndex];
		XINPUT_STATE state;
		DWORD result = XInputGetState(userIndex, &state);

		/* The whole 16-byte state is compared, in the two aligned halves
		   that the read has just stored: the 12-byte control block starts
		   at byte 4, and a load across those halves waits for the store
		   instead of taking its data. Nothing of the state is stored then,
		   so the next compare waits for nothing either. */
		if (result == ERROR_SUCCESS && memcmp(&state, &poll->lastState, sizeof(state)) == 0) {
			poll->polled = true;
			position++;
			continue;
		}
		position = finishPoll(position, result, &state);
	}
	inProcessEvents = false;
}

/* ---- Description of the controls ----------------------------------------- */

/* Every controller has the same fixed layout. */
int32_t Gamepad_describeBackend(void) {
	return GAMEPAD_BACKEND_XINPUT;
}

int32_t Gamepad_describeBus(const struct Gamepad_device * device) {
	(void) device;
	return 0;
}

int32_t Gamepad_describeVersion(const struct Gamepad_device * device) {
	(void) device;
	return 0;
}

int32_t Gamepad_describeButton(const struct Gamepad_device * device, uint32_t buttonID) {
	(void) device;
	return buttonMask(buttonID);
}

/* The axes are numbered as the codes: LX, LY, RX, RY, LT, RT. */
int32_t Gamepad_describeAxis(const struct Gamepad_device * device, uint32_t axisID) {
	(void) device;
	return (int32_t) axisID;
}

/* ---- Rumble operations ------------------------------------------------- */

/* XInput 9.1.0 tells nothing about motors (its capabilities are fixed), so
   every listed controller is taken to have them; one without ignores the speeds. */
bool Gamepad_canRumble(const struct Gamepad_device * device) {
	return !Gamepad_isRemoving(&deviceList, device->deviceID);
}

bool Gamepad_rumble(struct Gamepad_device * device, uint16_t low, uint16_t high,
	uint32_t durationMillis) {
	DWORD userIndex = deviceData(device)->userIndex;
	double now;

	if (Gamepad_isRemoving(&deviceList, device->deviceID)) {
		return false;
	}
	if (durationMillis == 0 || (low == 0 && high == 0)) {
		forgetRumble(userIndex);
		return setMotors(userIndex, 0, 0);
	}
	now = currentTimestamp(NULL);
	if (!setMotors(userIndex, low, high)) {
		forgetRumble(userIndex);
		return false;
	}
	if (!rumbling[userIndex]) {
		rumbling[userIndex] = true;
		numRumbling++;
	}
	/* Without a counter frequency time stands still: the next call ends it. */
	rumbleEnds[userIndex] = frequency > 0 ? now + (double) durationMillis / 1000.0 : now;
	return true;
}

}
