/* The contract suite's pads on the XInput stand-in: a pad is a user index. */
#include "contract_platform.h"

#include <string.h>

#include "alloc_hooks.h"
#include "xinput_standin.h"

static bool connected[XUSER_MAX_COUNT];

static void reset() {
	XInputStandin_reset();
	memset(connected, 0, sizeof(connected));
}

/* The lowest free user index, its scripted state at rest. */
static int plug() {
	DWORD userIndex = 0;
	XINPUT_STATE rest;

	while (userIndex < XUSER_MAX_COUNT - 1 && connected[userIndex]) {
		userIndex++;
	}
	memset(&rest, 0, sizeof(rest));
	XInputStandin_setState(userIndex, &rest);
	XInputStandin_connect(userIndex);
	connected[userIndex] = true;
	return (int) userIndex;
}

static void unplug(int pad) {
	XInputStandin_disconnect((DWORD) pad);
	connected[pad] = false;
}

/* Buttons 0 and 1 are the first two wButtons bits. */
static void setButton(int pad, uint32_t button, bool pressed) {
	WORD buttons = XInputStandin_state((DWORD) pad).Gamepad.wButtons;
	WORD mask = (WORD) (1u << button);

	XInputStandin_setButtons((DWORD) pad, pressed ? (WORD) (buttons | mask) : (WORD) (buttons & ~mask));
}

/* Axis 0 is the left stick's x. */
static void setAxis(int pad, uint32_t axis, int value) {
	XINPUT_STATE state = XInputStandin_state((DWORD) pad);

	(void) axis;
	XInputStandin_setLeftStick((DWORD) pad, (SHORT) (value * 32767), state.Gamepad.sThumbLY);
}

static void pump() {
}

static std::string leftovers() {
	return allocHooks_liveBlocks() == 0 ? "" : "heap blocks left after shutdown";
}

const ContractPlatform contractPlatform = {
	"XInput",
	{ true, false, false, false },
	reset, plug, unplug, setButton, setAxis, pump, leftovers,
};
