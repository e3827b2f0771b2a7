/*
 * XInput backend: up to four controllers at the XInput user indexes 0 to 3,
 * found by detection and polled for changes. Every controller gets the same
 * 14 buttons and 6 axes.
 *
 * Thread: all of it runs on the library's thread; callbacks are made
 * synchronously inside Gamepad_init, Gamepad_detectDevices and
 * Gamepad_processEvents. A callback may call any Gamepad_ operation: the
 * running operation notices list changes through listGeneration and never
 * touches a record it no longer finds.
 */
#include <windows.h>
#include <xinput.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Gamepad.h"
#include "Gamepad_notify.h"
#include "Gamepad_private.h"

#define XINPUT_NUM_BUTTONS 14
#define XINPUT_NUM_AXES 6
#define XINPUT_DESCRIPTION "XInput Gamepad"

struct XInputDeviceData {
	DWORD userIndex;
	XINPUT_STATE lastState;
	/* Set while the removal callback runs, so that an operation called from
	   that callback neither reports nor removes the record a second time. */
	bool removing;
};

/* What a polling step tells the pass to do next. */
enum PassStep {
	PASS_NEXT,
	PASS_RESTART,
	PASS_STOP
};

static bool inited = false;
static struct Gamepad_device * devices[XUSER_MAX_COUNT];
static uint32_t numDevices = 0;
static uint32_t nextDeviceID = 0;
static bool inProcessEvents = false;
static LONGLONG frequency = 0;
/* Advanced by every change of the list (add, remove, shutdown), so that an
   operation can tell whether a callback changed the list under it. */
static uint32_t listGeneration = 0;

/* Seconds on the performance counter; the frequency is asked for only once. */
static double currentTimestamp(const void * unused) {
	(void) unused;
	LARGE_INTEGER counter;

	if (frequency == 0) {
		LARGE_INTEGER counterFrequency;

		counterFrequency.QuadPart = 0;
		QueryPerformanceFrequency(&counterFrequency);
		frequency = counterFrequency.QuadPart;
	}
	counter.QuadPart = 0;
	QueryPerformanceCounter(&counter);
	if (frequency <= 0) {
		return 0.0;
	}
	return (double) counter.QuadPart / (double) frequency;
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

/* List position of the record with this identifier, or numDevices when it is gone. */
static uint32_t findDevice(uint32_t deviceID) {
	uint32_t position;

	for (position = 0; position < numDevices; position++) {
		if (devices[position]->deviceID == deviceID) {
			return position;
		}
	}
	return numDevices;
}

/* List position of the record for a user index, or numDevices when there is none. */
static uint32_t findUserIndex(DWORD userIndex) {
	uint32_t position;

	for (position = 0; position < numDevices; position++) {
		if (((struct XInputDeviceData *) devices[position]->privateData)->userIndex == userIndex) {
			return position;
		}
	}
	return numDevices;
}

/* Frees a record and everything it owns; the description is a constant. */
static void freeDevice(struct Gamepad_device * device) {
	free(device->privateData);
	free(device->axisStates);
	free(device->buttonStates);
	free(device);
}

/* Creates, lists and announces the record for a newly connected controller.
   A failed first state read or a failed allocation leaves the list as it was;
   the controller is tried again at the next detection. */
static void createDevice(DWORD userIndex) {
	struct Gamepad_device * device;
	struct XInputDeviceData * data;
	XINPUT_STATE state;
	int raw[XINPUT_NUM_AXES];
	uint32_t buttonID;
	uint32_t axisID;

	if (numDevices >= XUSER_MAX_COUNT) {
		return;
	}
	device = (struct Gamepad_device *) calloc(1, sizeof(*device));
	if (device == NULL) {
		return;
	}
	device->numButtons = XINPUT_NUM_BUTTONS;
	device->numAxes = XINPUT_NUM_AXES;
	device->vendorID = 0;
	device->productID = 0;
	device->deviceID = nextDeviceID++;
	device->description = XINPUT_DESCRIPTION;

	memset(&state, 0, sizeof(state));
	if (XInputGetState(userIndex, &state) != ERROR_SUCCESS) {
		free(device);
		return;
	}

	device->buttonStates = (bool *) calloc(XINPUT_NUM_BUTTONS, sizeof(bool));
	device->axisStates = (float *) calloc(XINPUT_NUM_AXES, sizeof(float));
	data = (struct XInputDeviceData *) calloc(1, sizeof(*data));
	device->privateData = data;
	if (device->buttonStates == NULL || device->axisStates == NULL || data == NULL) {
		freeDevice(device);
		return;
	}
	for (buttonID = 0; buttonID < XINPUT_NUM_BUTTONS; buttonID++) {
		device->buttonStates[buttonID] = (state.Gamepad.wButtons & buttonMask(buttonID)) != 0;
	}
	axisRawValues(&state.Gamepad, raw);
	for (axisID = 0; axisID < XINPUT_NUM_AXES; axisID++) {
		device->axisStates[axisID] = axisValue(raw[axisID], axisID);
	}
	data->userIndex = userIndex;
	data->lastState = state;
	data->removing = false;

	devices[numDevices++] = device;
	listGeneration++;
	Gamepad_notifyDeviceAttach(device);
}

/* Announces the removal of the record at a list position, then unlists and
   frees it. The record is looked up again after the callback, because the
   callback may have changed the list or shut the backend down (which has
   freed the record already). */
static void removeDevice(uint32_t position) {
	struct Gamepad_device * device = devices[position];
	uint32_t deviceID = device->deviceID;
	uint32_t generation = listGeneration;

	((struct XInputDeviceData *) device->privateData)->removing = true;
	Gamepad_notifyDeviceRemove(device);
	if (listGeneration != generation) {
		position = findDevice(deviceID);
		if (position == numDevices) {
			return;
		}
	}
	numDevices--;
	memmove(&devices[position], &devices[position + 1], (numDevices - position) * sizeof(devices[0]));
	devices[numDevices] = NULL;
	listGeneration++;
	freeDevice(device);
}

/* After a callback made while a record is being compared: go on, or leave the
   record because it is gone (restart the pass), or stop because the backend
   was shut down. */
static enum PassStep checkAfterCallback(uint32_t deviceID, uint32_t generation, bool * listChanged) {
	if (!inited) {
		return PASS_STOP;
	}
	if (listGeneration != generation) {
		*listChanged = true;
		if (findDevice(deviceID) == numDevices) {
			return PASS_RESTART;
		}
	}
	return PASS_NEXT;
}

/* Reports the differences between the stored and the new state of one record.
   When delivery is halted, what was not reported stays different in lastState,
   so the next call reports it and nothing twice. */
static enum PassStep reportChanges(struct Gamepad_device * device, const XINPUT_STATE * state) {
	struct XInputDeviceData * data = (struct XInputDeviceData *) device->privateData;
	uint32_t deviceID = device->deviceID;
	bool listChanged = false;
	int raw[XINPUT_NUM_AXES];
	int lastRaw[XINPUT_NUM_AXES];
	uint32_t buttonID;
	uint32_t axisID;

	if (state->Gamepad.wButtons != data->lastState.Gamepad.wButtons) {
		/* The old word with the bits reported so far taken from the new one:
		   kept on a halt, so that even a controller that goes back to its old
		   word before the next call gets the reported presses undone. */
		WORD reported = data->lastState.Gamepad.wButtons;

		for (buttonID = 0; buttonID < device->numButtons; buttonID++) {
			WORD mask = buttonMask(buttonID);
			bool pressed = (state->Gamepad.wButtons & mask) != 0;

			if (device->buttonStates[buttonID] != pressed) {
				uint32_t generation = listGeneration;
				enum PassStep step;

				if (Gamepad_deliveryHalted) {
					data->lastState.Gamepad.wButtons = reported;
					return PASS_STOP;
				}
				if (pressed) {
					Gamepad_notifyButtonDown(device, buttonID, currentTimestamp, NULL);
				} else {
					Gamepad_notifyButtonUp(device, buttonID, currentTimestamp, NULL);
				}
				step = checkAfterCallback(deviceID, generation, &listChanged);
				if (step != PASS_NEXT) {
					return step;
				}
				device->buttonStates[buttonID] = pressed;
			}
			reported = (WORD) ((reported & ~mask) | (state->Gamepad.wButtons & mask));
		}
		data->lastState.Gamepad.wButtons = state->Gamepad.wButtons;
	}

	axisRawValues(&state->Gamepad, raw);
	axisRawValues(&data->lastState.Gamepad, lastRaw);
	for (axisID = 0; axisID < XINPUT_NUM_AXES; axisID++) {
		if (raw[axisID] != lastRaw[axisID]) {
			uint32_t generation = listGeneration;
			float value;
			float lastValue;
			enum PassStep step;

			if (Gamepad_deliveryHalted) {
				return PASS_STOP;
			}
			value = axisValue(raw[axisID], axisID);
			lastValue = device->axisStates[axisID];
			device->axisStates[axisID] = value;
			copyAxisField(&data->lastState.Gamepad, &state->Gamepad, axisID);
			Gamepad_notifyAxisMove(device, axisID, value, lastValue, currentTimestamp, NULL);
			step = checkAfterCallback(deviceID, generation, &listChanged);
			if (step != PASS_NEXT) {
				return step;
			}
		}
	}

	data->lastState = *state;
	return listChanged ? PASS_RESTART : PASS_NEXT;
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
	for (position = 0; position < numDevices; position++) {
		freeDevice(devices[position]);
		devices[position] = NULL;
	}
	numDevices = 0;
	listGeneration++;
	inited = false;
}

/* The number of listed controllers. */
uint32_t Gamepad_numDevices(void) {
	return numDevices;
}

/* The record at a list position, or null past the end. */
struct Gamepad_device * Gamepad_deviceAtIndex(uint32_t index) {
	if (index >= numDevices) {
		return NULL;
	}
	return devices[index];
}

/* Matches the list against the four user indexes, creating and removing
   records; stops when delivery is halted and leaves the rest for next time. */
void Gamepad_detectDevices(void) {
	DWORD userIndex;

	if (!inited) {
		return;
	}
	for (userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		XINPUT_CAPABILITIES capabilities;
		bool connected;
		uint32_t position;

		if (Gamepad_deliveryHalted) {
			return;
		}
		memset(&capabilities, 0, sizeof(capabilities));
		connected = XInputGetCapabilities(userIndex, XINPUT_FLAG_GAMEPAD, &capabilities) == ERROR_SUCCESS;
		position = findUserIndex(userIndex);
		if (position < numDevices && ((struct XInputDeviceData *) devices[position]->privateData)->removing) {
			continue;
		}
		if (position == numDevices && connected) {
			createDevice(userIndex);
		} else if (position < numDevices && !connected) {
			removeDevice(position);
		}
		if (!inited) {
			return;
		}
	}
}

/* Polls every listed controller and reports what changed; a controller found
   unplugged is removed and the pass starts over from the first position. */
void Gamepad_processEvents(void) {
	uint32_t position = 0;

	if (!inited || inProcessEvents || Gamepad_deliveryHalted) {
		return;
	}
	inProcessEvents = true;
	/* Only callbacks can shut the backend down, halt delivery or flag a record
	   as being removed, so the idle path checks none of that; the paths that
	   make callbacks do. */
	while (position < numDevices) {
		struct Gamepad_device * device = devices[position];
		struct XInputDeviceData * data = (struct XInputDeviceData *) device->privateData;
		XINPUT_STATE state;
		DWORD result;
		enum PassStep step;

		result = XInputGetState(data->userIndex, &state);
		if (result == ERROR_SUCCESS) {
			/* Most calls find nothing changed: one compare of the whole control
			   block (no padding) instead of the button word and six fields apart. */
			if (memcmp(&state.Gamepad, &data->lastState.Gamepad, sizeof(state.Gamepad)) == 0) {
				data->lastState.dwPacketNumber = state.dwPacketNumber;
				position++;
				continue;
			}
			if (data->removing) {
				position++;
				continue;
			}
			step = reportChanges(device, &state);
			if (step == PASS_STOP) {
				break;
			}
			position = step == PASS_RESTART ? 0 : position + 1;
		} else if (result == ERROR_DEVICE_NOT_CONNECTED && !data->removing) {
			if (Gamepad_deliveryHalted) {
				break;
			}
			removeDevice(position);
			if (!inited) {
				break;
			}
			position = 0;
		} else {
			position++;
		}
	}
	inProcessEvents = false;
}

}
