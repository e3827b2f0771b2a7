/*
 * A scripted XInput 9.1.0, built as xinput9_1_0.dll and placed beside the
 * test program so that wine (with xinput9_1_0=n,b) binds stickwire64.dll's
 * imports to it instead of its own. The test program plugs, presses, moves
 * and unplugs pads through the extra export XInputScript_setPad, and reads
 * their motors through XInputScript_motors.
 */
#include <windows.h>
#include <xinput.h>

#include <string.h>

struct ScriptedPad {
	BOOL connected;
	XINPUT_STATE state;
	XINPUT_VIBRATION vibration;
};

static ScriptedPad pads[XUSER_MAX_COUNT];

extern "C" {

/* Sets what user index userIndex reports; the packet number moves only on a change, as on Windows. */
__declspec(dllexport) void XInputScript_setPad(DWORD userIndex, BOOL connected, const XINPUT_GAMEPAD * gamepad) {
	ScriptedPad * pad;

	if (userIndex >= XUSER_MAX_COUNT) {
		return;
	}
	pad = &pads[userIndex];
	if (!connected) {
		/* A pad that leaves takes its motors with it. */
		memset(&pad->vibration, 0, sizeof(pad->vibration));
	}
	pad->connected = connected;
	if (connected && memcmp(&pad->state.Gamepad, gamepad, sizeof(*gamepad)) != 0) {
		pad->state.Gamepad = *gamepad;
		pad->state.dwPacketNumber++;
	}
}

/* Any connected pad is a gamepad; the backend uses only the result. */
__declspec(dllexport) DWORD WINAPI XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES * capabilities) {
	if (userIndex >= XUSER_MAX_COUNT || capabilities == NULL || (flags != 0 && flags != XINPUT_FLAG_GAMEPAD)) {
		return ERROR_BAD_ARGUMENTS;
	}
	if (!pads[userIndex].connected) {
		return ERROR_DEVICE_NOT_CONNECTED;
	}
	memset(capabilities, 0, sizeof(*capabilities));
	capabilities->Type = XINPUT_DEVTYPE_GAMEPAD;
	capabilities->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
	return ERROR_SUCCESS;
}

/* The scripted state of a connected pad; not connected otherwise. */
__declspec(dllexport) DWORD WINAPI XInputGetState(DWORD userIndex, XINPUT_STATE * state) {
	if (userIndex >= XUSER_MAX_COUNT || state == NULL) {
		return ERROR_BAD_ARGUMENTS;
	}
	if (!pads[userIndex].connected) {
		return ERROR_DEVICE_NOT_CONNECTED;
	}
	*state = pads[userIndex].state;
	return ERROR_SUCCESS;
}

/* The speeds a user index's motors run at: the left (low-frequency) one in the upper 16 bits. */
__declspec(dllexport) DWORD XInputScript_motors(DWORD userIndex) {
	if (userIndex >= XUSER_MAX_COUNT) {
		return 0;
	}
	return (DWORD) pads[userIndex].vibration.wLeftMotorSpeed << 16 | pads[userIndex].vibration.wRightMotorSpeed;
}

/* A connected pad takes the speeds; an empty slot answers not connected, as XInput does. */
__declspec(dllexport) DWORD WINAPI XInputSetState(DWORD userIndex, XINPUT_VIBRATION * vibration) {
	if (userIndex >= XUSER_MAX_COUNT || vibration == NULL) {
		return ERROR_BAD_ARGUMENTS;
	}
	if (!pads[userIndex].connected) {
		return ERROR_DEVICE_NOT_CONNECTED;
	}
	pads[userIndex].vibration = *vibration;
	return ERROR_SUCCESS;
}

}
