/*
 * The callback registry shared by the bridge and the backends.
 * Thread: read and written on the library's thread only.
 */
#ifndef GAMEPAD_PRIVATE_H
#define GAMEPAD_PRIVATE_H

#include "Gamepad.h"

#ifdef __cplusplus
extern "C" {
#endif

extern Gamepad_deviceAttachCallbackFunc Gamepad_deviceAttachCallback;
extern void * Gamepad_deviceAttachContext;
extern Gamepad_deviceRemoveCallbackFunc Gamepad_deviceRemoveCallback;
extern void * Gamepad_deviceRemoveContext;
extern Gamepad_buttonDownCallbackFunc Gamepad_buttonDownCallback;
extern void * Gamepad_buttonDownContext;
extern Gamepad_buttonUpCallbackFunc Gamepad_buttonUpCallback;
extern void * Gamepad_buttonUpContext;
extern Gamepad_axisMoveCallbackFunc Gamepad_axisMoveCallback;
extern void * Gamepad_axisMoveContext;

/* Set by the host (the Java bridge) when it cannot take further callbacks
   in the current call: a Java exception is pending. Backends then stop
   delivering and keep what is left for the next call where they can. The
   host clears it when the application calls in again. Not exported. */
extern bool Gamepad_deliveryHalted;

#ifdef __cplusplus
}
#endif

#endif
