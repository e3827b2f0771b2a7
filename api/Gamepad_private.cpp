/* The callback registry: ten globals and their five setters. */
#include "Gamepad_private.h"

#include <stddef.h>

extern "C" {

// Holds who gets told about devices and input: the setters write callback and context as two plain
// stores, and a backend reads both at each notification. No lock guards the pair, so setters and
// notifications must share one thread.
Gamepad_deviceAttachCallbackFunc Gamepad_deviceAttachCallback = NULL;
void * Gamepad_deviceAttachContext = NULL;
Gamepad_deviceRemoveCallbackFunc Gamepad_deviceRemoveCallback = NULL;
void * Gamepad_deviceRemoveContext = NULL;
Gamepad_buttonDownCallbackFunc Gamepad_buttonDownCallback = NULL;
void * Gamepad_buttonDownContext = NULL;
Gamepad_buttonUpCallbackFunc Gamepad_buttonUpCallback = NULL;
void * Gamepad_buttonUpContext = NULL;
Gamepad_axisMoveCallbackFunc Gamepad_axisMoveCallback = NULL;
void * Gamepad_axisMoveContext = NULL;

// Tested by the HID drains before each entry: set during the first of three callbacks, it leaves
// two queued.
bool Gamepad_deliveryHalted = false;

// On HID, an attachment drained while this callback is null is used up, not kept for a later
// listener.
void Gamepad_deviceAttachFunc(Gamepad_deviceAttachCallbackFunc callback, void * context) {
	Gamepad_deviceAttachCallback = callback;
	Gamepad_deviceAttachContext = context;
}

// HID calls this straight from the run loop, not from a drain.
void Gamepad_deviceRemoveFunc(Gamepad_deviceRemoveCallbackFunc callback, void * context) {
	Gamepad_deviceRemoveCallback = callback;
	Gamepad_deviceRemoveContext = context;
}

void Gamepad_buttonDownFunc(Gamepad_buttonDownCallbackFunc callback, void * context) {
	Gamepad_buttonDownCallback = callback;
	Gamepad_buttonDownContext = context;
}

void Gamepad_buttonUpFunc(Gamepad_buttonUpCallbackFunc callback, void * context) {
	Gamepad_buttonUpCallback = callback;
	Gamepad_buttonUpContext = context;
}

// HID updates axisStates even with no listener here.
void Gamepad_axisMoveFunc(Gamepad_axisMoveCallbackFunc callback, void * context) {
	Gamepad_axisMoveCallback = callback;
	Gamepad_axisMoveContext = context;
}

}
