/*
 * The Gamepad API from C: the macOS library exports it to C callers, so the
 * header must compile as C99 on its own (bool included), and a C caller
 * must read the C++ backend's records as they are.
 */
#include <stdio.h>

#include "Gamepad.h"
/* The stand-in's windows.h has LARGE_INTEGER's unnamed struct, as the real one. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include "xinput_standin.h"
#pragma GCC diagnostic pop

static unsigned attaches = 0;
static unsigned presses = 0;

static void onAttach(struct Gamepad_device * device, void * context) {
	(void) context;
	attaches += device->numButtons == 14 && device->numAxes == 6;
}

static void onButtonDown(struct Gamepad_device * device, uint32_t buttonID, double timestamp,
		void * context) {
	(void) device;
	(void) timestamp;
	(void) context;
	presses += buttonID == 10;
}

int main(void) {
	struct Gamepad_device * device;
	bool pressed;
	bool passed;

	XInputStandin_reset();
	XInputStandin_connect(0);
	Gamepad_deviceAttachFunc(onAttach, NULL);
	Gamepad_buttonDownFunc(onButtonDown, NULL);
	Gamepad_init();
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	Gamepad_processEvents();
	device = Gamepad_deviceAtIndex(0);
	pressed = device != NULL && device->buttonStates[10] && !device->buttonStates[11];
	passed = attaches == 1 && presses == 1 && pressed;
	Gamepad_shutdown();
	printf("%s: attaches %u, presses of A %u, A stored as pressed: %s\n", passed ? "ok" : "FAIL",
		attaches, presses, pressed ? "yes" : "no");
	return passed ? 0 : 1;
}
