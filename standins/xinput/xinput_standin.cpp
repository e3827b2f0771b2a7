/* A scriptable XInput and performance counter for the Linux host build. */
#include "xinput_standin.h"

#include <string.h>

#define STANDIN_NOT_CONNECTED 1167u
#define STANDIN_BAD_ARGUMENTS 160u
#define STANDIN_NO_FLAGS_YET 0xFFFFFFFFu
#define STANDIN_FREQUENCY 10000000LL

struct StandinController {
	XINPUT_STATE state;
	DWORD stateResult;
	DWORD capabilitiesResult;
	unsigned stateCalls;
	unsigned capabilitiesCalls;
	DWORD capabilitiesFlags;
	XINPUT_VIBRATION vibration;
	unsigned setStateCalls;
};

static StandinController controllers[XUSER_MAX_COUNT];
static LONGLONG counterValue = 0;
static LONGLONG counterStep = 0;
static LONGLONG counterFrequency = STANDIN_FREQUENCY;
static unsigned counterReads = 0;
static unsigned frequencyQueries = 0;

/* The scripted controller of a user index, or null for an index XInput would reject. */
static StandinController * controllerAt(DWORD userIndex) {
	return userIndex < XUSER_MAX_COUNT ? &controllers[userIndex] : NULL;
}

extern "C" {

/* Back to nothing connected, zero states, zero counters and the default counter. */
void XInputStandin_reset(void) {
	DWORD userIndex;

	memset(controllers, 0, sizeof(controllers));
	for (userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		controllers[userIndex].stateResult = STANDIN_NOT_CONNECTED;
		controllers[userIndex].capabilitiesResult = STANDIN_NOT_CONNECTED;
		controllers[userIndex].capabilitiesFlags = STANDIN_NO_FLAGS_YET;
	}
	counterValue = 0;
	counterStep = 0;
	counterFrequency = STANDIN_FREQUENCY;
	counterReads = 0;
	frequencyQueries = 0;
}

/* A controller answers both calls at this user index. */
void XInputStandin_connect(DWORD userIndex) {
	XInputStandin_setStateResult(userIndex, 0);
	XInputStandin_setCapabilitiesResult(userIndex, 0);
}

/* Both calls report this user index as not connected. */
void XInputStandin_disconnect(DWORD userIndex) {
	StandinController * controller = controllerAt(userIndex);

	XInputStandin_setStateResult(userIndex, STANDIN_NOT_CONNECTED);
	XInputStandin_setCapabilitiesResult(userIndex, STANDIN_NOT_CONNECTED);
	if (controller != NULL) {
		memset(&controller->vibration, 0, sizeof(controller->vibration));
	}
}

/* What XInputGetState returns for this user index. */
void XInputStandin_setStateResult(DWORD userIndex, DWORD result) {
	StandinController * controller = controllerAt(userIndex);

	if (controller != NULL) {
		controller->stateResult = result;
	}
}

/* What XInputGetCapabilities returns for this user index. */
void XInputStandin_setCapabilitiesResult(DWORD userIndex, DWORD result) {
	StandinController * controller = controllerAt(userIndex);

	if (controller != NULL) {
		controller->capabilitiesResult = result;
	}
}

/* Replaces the whole scripted state, packet number included. */
void XInputStandin_setState(DWORD userIndex, const XINPUT_STATE * state) {
	StandinController * controller = controllerAt(userIndex);

	if (controller != NULL) {
		controller->state = *state;
	}
}

/* Sets the button word as a new packet. */
void XInputStandin_setButtons(DWORD userIndex, WORD buttons) {
	StandinController * controller = controllerAt(userIndex);

	if (controller != NULL) {
		controller->state.Gamepad.wButtons = buttons;
		controller->state.dwPacketNumber++;
	}
}

/* Sets both triggers as a new packet. */
void XInputStandin_setTriggers(DWORD userIndex, BYTE left, BYTE right) {
	StandinController * controller = controllerAt(userIndex);

	if (controller != NULL) {
		controller->state.Gamepad.bLeftTrigger = left;
		controller->state.Gamepad.bRightTrigger = right;
		controller->state.dwPacketNumber++;
	}
}

/* Sets the left stick as a new packet. */
void XInputStandin_setLeftStick(DWORD userIndex, SHORT x, SHORT y) {
	StandinController * controller = controllerAt(userIndex);

	if (controller != NULL) {
		controller->state.Gamepad.sThumbLX = x;
		controller->state.Gamepad.sThumbLY = y;
		controller->state.dwPacketNumber++;
	}
}

/* Sets the right stick as a new packet. */
void XInputStandin_setRightStick(DWORD userIndex, SHORT x, SHORT y) {
	StandinController * controller = controllerAt(userIndex);

	if (controller != NULL) {
		controller->state.Gamepad.sThumbRX = x;
		controller->state.Gamepad.sThumbRY = y;
		controller->state.dwPacketNumber++;
	}
}

/* Changes only the packet number, as a packet without a visible change. */
void XInputStandin_setPacketNumber(DWORD userIndex, DWORD packetNumber) {
	StandinController * controller = controllerAt(userIndex);

	if (controller != NULL) {
		controller->state.dwPacketNumber = packetNumber;
	}
}

/* The scripted state of a user index. */
XINPUT_STATE XInputStandin_state(DWORD userIndex) {
	StandinController * controller = controllerAt(userIndex);
	XINPUT_STATE state;

	memset(&state, 0, sizeof(state));
	if (controller != NULL) {
		state = controller->state;
	}
	return state;
}

/* State reads of a user index since the last reset. */
unsigned XInputStandin_stateCalls(DWORD userIndex) {
	StandinController * controller = controllerAt(userIndex);

	return controller != NULL ? controller->stateCalls : 0;
}

/* Capability queries of a user index since the last reset. */
unsigned XInputStandin_capabilitiesCalls(DWORD userIndex) {
	StandinController * controller = controllerAt(userIndex);

	return controller != NULL ? controller->capabilitiesCalls : 0;
}

/* The flags of the last capabilities query of a user index. */
DWORD XInputStandin_capabilitiesFlags(DWORD userIndex) {
	StandinController * controller = controllerAt(userIndex);

	return controller != NULL ? controller->capabilitiesFlags : STANDIN_NO_FLAGS_YET;
}

/* The motor speeds a user index runs at. */
XINPUT_VIBRATION XInputStandin_vibration(DWORD userIndex) {
	StandinController * controller = controllerAt(userIndex);
	XINPUT_VIBRATION vibration;

	memset(&vibration, 0, sizeof(vibration));
	if (controller != NULL) {
		vibration = controller->vibration;
	}
	return vibration;
}

/* XInputSetState calls of a user index since the last reset. */
unsigned XInputStandin_setStateCalls(DWORD userIndex) {
	StandinController * controller = controllerAt(userIndex);

	return controller != NULL ? controller->setStateCalls : 0;
}

/* The value the next counter reading returns. */
void XInputStandin_setCounter(LONGLONG value) {
	counterValue = value;
}

/* How far each counter reading advances the counter afterwards. */
void XInputStandin_setCounterStep(LONGLONG step) {
	counterStep = step;
}

/* The frequency the next frequency query returns. */
void XInputStandin_setFrequency(LONGLONG value) {
	counterFrequency = value;
}

/* Counter readings since the last reset. */
unsigned XInputStandin_counterReads(void) {
	return counterReads;
}

/* Frequency queries since the last reset. */
unsigned XInputStandin_frequencyQueries(void) {
	return frequencyQueries;
}

/* ---- The platform side: what the backend calls ---- */

/* Hands out the scripted state when the scripted result is success. */
DWORD WINAPI XInputGetState(DWORD dwUserIndex, XINPUT_STATE * pState) {
	StandinController * controller = controllerAt(dwUserIndex);

	if (controller == NULL) {
		return STANDIN_NOT_CONNECTED;
	}
	controller->stateCalls++;
	if (controller->stateResult == 0) {
		*pState = controller->state;
	}
	return controller->stateResult;
}

/* Answers with the scripted result and, on success, a gamepad capability
   set; flags other than 0 and XINPUT_FLAG_GAMEPAD are refused. */
DWORD WINAPI XInputGetCapabilities(DWORD dwUserIndex, DWORD dwFlags, XINPUT_CAPABILITIES * pCapabilities) {
	StandinController * controller = controllerAt(dwUserIndex);

	if (controller == NULL) {
		return STANDIN_NOT_CONNECTED;
	}
	controller->capabilitiesCalls++;
	controller->capabilitiesFlags = dwFlags;
	if (dwFlags != 0 && dwFlags != XINPUT_FLAG_GAMEPAD) {
		return STANDIN_BAD_ARGUMENTS;
	}
	if (controller->capabilitiesResult == 0) {
		/* 9.1.0 answers with one fixed capability set whatever is attached. */
		memset(pCapabilities, 0, sizeof(*pCapabilities));
		pCapabilities->Type = XINPUT_DEVTYPE_GAMEPAD;
		pCapabilities->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
		pCapabilities->Gamepad.wButtons = 0xF3FF;
		pCapabilities->Gamepad.bLeftTrigger = 0xFF;
		pCapabilities->Gamepad.bRightTrigger = 0xFF;
		pCapabilities->Gamepad.sThumbLX = (SHORT) 0xFFC0;
		pCapabilities->Gamepad.sThumbLY = (SHORT) 0xFFC0;
		pCapabilities->Gamepad.sThumbRX = (SHORT) 0xFFC0;
		pCapabilities->Gamepad.sThumbRY = (SHORT) 0xFFC0;
		pCapabilities->Vibration.wLeftMotorSpeed = 0xFF;
		pCapabilities->Vibration.wRightMotorSpeed = 0xFF;
	}
	return controller->capabilitiesResult;
}

/* Takes the speeds when a controller is there (the scripted state result
   is success); an empty slot answers 1167. */
DWORD WINAPI XInputSetState(DWORD dwUserIndex, XINPUT_VIBRATION * pVibration) {
	StandinController * controller = controllerAt(dwUserIndex);

	if (controller == NULL) {
		return STANDIN_NOT_CONNECTED;
	}
	controller->setStateCalls++;
	if (controller->stateResult == 0) {
		controller->vibration = *pVibration;
	}
	return controller->stateResult;
}

/* Returns the scripted counter, then advances it by the step. */
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER * lpPerformanceCount) {
	counterReads++;
	lpPerformanceCount->QuadPart = counterValue;
	counterValue += counterStep;
	return 1;
}

/* Returns the scripted frequency. */
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER * lpFrequency) {
	frequencyQueries++;
	lpFrequency->QuadPart = counterFrequency;
	return 1;
}

}
