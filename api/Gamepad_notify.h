/*
 * The five notifications, made the same way by every backend: each reads the
 * registry at the moment it is called and skips an unset callback.
 *
 * Internal to the library: hidden, never exported by any deliverable.
 * Thread: the library's thread only.
 */
#ifndef GAMEPAD_NOTIFY_H
#define GAMEPAD_NOTIFY_H

#include "Gamepad.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) && !defined(_WIN32)
#define GAMEPAD_INTERNAL __attribute__((visibility("hidden")))
#else
#define GAMEPAD_INTERNAL
#endif

/* Where the timestamp of an input notification comes from. It is asked for
   only when a callback is registered, just before that callback is made, so
   a polling backend reads its clock for nobody. A backend whose events carry
   their own time passes Gamepad_givenTime with a pointer to that double. */
typedef double (* Gamepad_clockFunc)(const void * clockContext);

/* Returns the double that clockContext points at. */
GAMEPAD_INTERNAL double Gamepad_givenTime(const void * clockContext);

GAMEPAD_INTERNAL void Gamepad_notifyDeviceAttach(struct Gamepad_device * device);
GAMEPAD_INTERNAL void Gamepad_notifyDeviceRemove(struct Gamepad_device * device);
GAMEPAD_INTERNAL void Gamepad_notifyButtonDown(struct Gamepad_device * device, uint32_t buttonID,
	Gamepad_clockFunc clock, const void * clockContext);
GAMEPAD_INTERNAL void Gamepad_notifyButtonUp(struct Gamepad_device * device, uint32_t buttonID,
	Gamepad_clockFunc clock, const void * clockContext);
/* Button down when pressed, button up otherwise. */
GAMEPAD_INTERNAL void Gamepad_notifyButton(struct Gamepad_device * device, uint32_t buttonID,
	bool pressed, Gamepad_clockFunc clock, const void * clockContext);
GAMEPAD_INTERNAL void Gamepad_notifyAxisMove(struct Gamepad_device * device, uint32_t axisID,
	float value, float lastValue, Gamepad_clockFunc clock, const void * clockContext);

#ifdef __cplusplus
}
#endif

#endif
