/*
 * Stand-in for the XInput 9.1.0 header: the published records, constants and
 * the three calls the backend makes. Include <windows.h> first, as on Windows.
 */
#ifndef STICKWIRE_STANDIN_XINPUT_H
#define STICKWIRE_STANDIN_XINPUT_H

#include <stddef.h>
#include <windows.h>

/* User indexes run from 0 to 3, so a loop over the controllers stops before this value. */
#define XUSER_MAX_COUNT 4

#define XINPUT_FLAG_GAMEPAD 0x00000001
#define XINPUT_DEVTYPE_GAMEPAD 0x01
#define XINPUT_DEVSUBTYPE_GAMEPAD 0x01

/* Each button is one bit of wButtons, so held buttons combine by OR and are tested by AND: up with
   A gives 0x1001. Bits 0x0400 and 0x0800 have no name here. */
#define XINPUT_GAMEPAD_DPAD_UP 0x0001
#define XINPUT_GAMEPAD_DPAD_DOWN 0x0002
#define XINPUT_GAMEPAD_DPAD_LEFT 0x0004
#define XINPUT_GAMEPAD_DPAD_RIGHT 0x0008
#define XINPUT_GAMEPAD_START 0x0010
#define XINPUT_GAMEPAD_BACK 0x0020
#define XINPUT_GAMEPAD_LEFT_THUMB 0x0040
#define XINPUT_GAMEPAD_RIGHT_THUMB 0x0080
#define XINPUT_GAMEPAD_LEFT_SHOULDER 0x0100
#define XINPUT_GAMEPAD_RIGHT_SHOULDER 0x0200
#define XINPUT_GAMEPAD_A 0x1000
#define XINPUT_GAMEPAD_B 0x2000
#define XINPUT_GAMEPAD_X 0x4000
#define XINPUT_GAMEPAD_Y 0x8000

typedef struct _XINPUT_GAMEPAD {
	WORD wButtons;
	/* Triggers run from 0 (released) to 255 (fully pressed), unlike the signed sticks. */
	BYTE bLeftTrigger;
	BYTE bRightTrigger;
	/* Sticks run from -32768 to 32767. The range is not symmetric: dividing by 32767 gives
	   slightly less than -1 at the low end, and -32768 negated does not fit a SHORT. */
	SHORT sThumbLX;
	SHORT sThumbLY;
	SHORT sThumbRX;
	SHORT sThumbRY;
} XINPUT_GAMEPAD, * PXINPUT_GAMEPAD;

typedef struct _XINPUT_STATE {
	/* Compare this only for equality with the previous packet number; an unchanged number means
	   the controller state has not changed. */
	DWORD dwPacketNumber;
	XINPUT_GAMEPAD Gamepad;
} XINPUT_STATE, * PXINPUT_STATE;

typedef struct _XINPUT_VIBRATION {
	/* Motor speeds run from 0 (off) to 65535 (full). */
	WORD wLeftMotorSpeed;
	WORD wRightMotorSpeed;
} XINPUT_VIBRATION, * PXINPUT_VIBRATION;

typedef struct _XINPUT_CAPABILITIES {
	BYTE Type;
	BYTE SubType;
	WORD Flags;
	/* Here the fields describe which controls exist and their resolution, not what is currently
	   pressed. */
	XINPUT_GAMEPAD Gamepad;
	XINPUT_VIBRATION Vibration;
} XINPUT_CAPABILITIES, * PXINPUT_CAPABILITIES;

#ifdef __cplusplus
/* The asserts pin the binary layout without padding: 2 + 1 + 1 + 4 * 2 = 12 bytes for the pad, 4 +
   12 = 16 for the state and 1 + 1 + 2 + 12 + 4 = 20 for the capabilities. */
static_assert(sizeof(XINPUT_GAMEPAD) == 12, "XINPUT_GAMEPAD layout");
static_assert(offsetof(XINPUT_GAMEPAD, wButtons) == 0, "XINPUT_GAMEPAD layout");
static_assert(offsetof(XINPUT_GAMEPAD, bLeftTrigger) == 2, "XINPUT_GAMEPAD layout");
static_assert(offsetof(XINPUT_GAMEPAD, bRightTrigger) == 3, "XINPUT_GAMEPAD layout");
static_assert(offsetof(XINPUT_GAMEPAD, sThumbLX) == 4, "XINPUT_GAMEPAD layout");
static_assert(offsetof(XINPUT_GAMEPAD, sThumbLY) == 6, "XINPUT_GAMEPAD layout");
static_assert(offsetof(XINPUT_GAMEPAD, sThumbRX) == 8, "XINPUT_GAMEPAD layout");
static_assert(offsetof(XINPUT_GAMEPAD, sThumbRY) == 10, "XINPUT_GAMEPAD layout");
static_assert(sizeof(XINPUT_STATE) == 16, "XINPUT_STATE layout");
static_assert(offsetof(XINPUT_STATE, dwPacketNumber) == 0, "XINPUT_STATE layout");
static_assert(offsetof(XINPUT_STATE, Gamepad) == 4, "XINPUT_STATE layout");
static_assert(sizeof(XINPUT_VIBRATION) == 4, "XINPUT_VIBRATION layout");
static_assert(offsetof(XINPUT_VIBRATION, wRightMotorSpeed) == 2, "XINPUT_VIBRATION layout");
static_assert(sizeof(XINPUT_CAPABILITIES) == 20, "XINPUT_CAPABILITIES layout");
static_assert(offsetof(XINPUT_CAPABILITIES, SubType) == 1, "XINPUT_CAPABILITIES layout");
static_assert(offsetof(XINPUT_CAPABILITIES, Flags) == 2, "XINPUT_CAPABILITIES layout");
static_assert(offsetof(XINPUT_CAPABILITIES, Gamepad) == 4, "XINPUT_CAPABILITIES layout");
static_assert(offsetof(XINPUT_CAPABILITIES, Vibration) == 16, "XINPUT_CAPABILITIES layout");

extern "C" {
#endif

/* Read pState only after ERROR_SUCCESS; an empty slot gives ERROR_DEVICE_NOT_CONNECTED. */
DWORD WINAPI XInputGetState(DWORD dwUserIndex, XINPUT_STATE * pState);
DWORD WINAPI XInputGetCapabilities(DWORD dwUserIndex, DWORD dwFlags, XINPUT_CAPABILITIES * pCapabilities);
DWORD WINAPI XInputSetState(DWORD dwUserIndex, XINPUT_VIBRATION * pVibration);

#ifdef __cplusplus
}
#endif

#endif
