/*
 * Rumble: the two motors of a pad that has them, defined by each backend.
 *
 *   XInput:    XInputSetState; the left motor is the low-frequency one.
 *   evdev:     one FF_RUMBLE effect per pad, uploaded with EVIOCSFF and
 *              played by writing EV_FF; the node must be open for writing.
 *   IOKit HID: no pad can rumble.
 *
 * No thread and no timer: where the platform ends an effect by itself (the
 * evdev effect's replay length) it does; otherwise the backend stops the
 * motors in its first Gamepad_processEvents or Gamepad_detectDevices after
 * the end. A pad stops when it is removed, and every pad at Gamepad_shutdown.
 *
 * Internal to the library: hidden, never exported by any deliverable.
 * Thread: the library's thread only; no callbacks are made.
 */
#ifndef GAMEPAD_RUMBLE_H
#define GAMEPAD_RUMBLE_H

#include "Gamepad.h"
#include "Gamepad_notify.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Whether a listed device can rumble. */
GAMEPAD_INTERNAL bool Gamepad_canRumble(const struct Gamepad_device * device);

/* Runs the low- and high-frequency motors at these strengths (0 to 65535)
   for durationMillis, replacing whatever runs; a duration of 0, or both
   strengths 0, stops them. False when the device cannot rumble, is being
   removed, or the platform refused (then nothing runs). */
GAMEPAD_INTERNAL bool Gamepad_rumble(struct Gamepad_device * device, uint16_t low,
	uint16_t high, uint32_t durationMillis);

#ifdef __cplusplus
}
#endif

#endif
