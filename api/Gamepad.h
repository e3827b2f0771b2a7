/*
 * Gamepad API: the seam between the Java bridge and a platform backend. Each
 * deliverable links one backend: XInput (Windows), IOKit HID (macOS) or
 * evdev (Linux).
 *
 * Thread: everything here runs on one thread, the one that calls Gamepad_init.
 * All later calls come from it and every callback is made on it. The HID
 * backend runs that thread's run loop itself, in a mode of its own, inside
 * Gamepad_detectDevices and Gamepad_processEvents only: device matching,
 * removals and input values come in there, and the application need not run
 * the run loop. The library creates no threads and takes no locks.
 *
 * ---- The contract ----
 * What every backend keeps; this is the one place it is written, and
 * tests/contract holds each backend to it.
 *
 * Identifiers. deviceID comes from one counter that never restarts in a
 * process, not even across Gamepad_shutdown: a pad plugged in again, or
 * found again after a restart, is a new device with a new identifier.
 *
 * Order. A device is first announced by its attach notification, followed
 * at once by the state it holds: a button down for each button held, in
 * button order, then an axis move (from 0) for each axis away from 0, in
 * axis order. So a listener never hears of a release or a move of a
 * control whose earlier state it missed. Then comes its input, in the order
 * the platform reported it. Its removal notification is its last: input it
 * reported just before it left may be dropped, nothing of it follows the
 * removal, and no release is made up for buttons it held.
 *
 * What notifies. A button notifies when its state changes; a report that
 * repeats the state a button already has notifies nothing. An axis notifies
 * when its value changes (HID: see below). A polled platform sees only the
 * state at each poll: a press and release between two polls are not seen.
 *
 * What a callback sees. The record as it is: the new value is already
 * stored when an input callback runs (buttonStates[buttonID],
 * axisStates[axisID]; lastValue is the value it replaced), except where the
 * table below says otherwise. The record is listed during each of its
 * callbacks, its removal callback included, and valid until that returns.
 *
 * Nesting. A callback may call any operation. Gamepad_processEvents called
 * from one of its own callbacks returns at once; an operation called from a
 * callback never reports what the running operation reports, so nothing is
 * reported twice. A record removed, or the backend shut down, by a callback
 * is never touched again by the operation that made the callback; after a
 * Gamepad_shutdown inside a callback that operation makes no further
 * notification.
 *
 * Where the platforms differ on purpose (and as data in tests/contract):
 *
 *   what                        XInput                HID                         evdev
 *   a button callback sees      the previous state:   the new state               the new state
 *                               the array is written
 *                               after the callback
 *   pads plugged in before      announced in          announced at the first      announced in
 *   Gamepad_init                Gamepad_init          Gamepad_detectDevices       Gamepad_init
 *   a repeated axis value       nothing               an axis move whose value    nothing
 *                                                     equals lastValue: every
 *                                                     reported value is an event
 *   the attach callback sees    the record at rest    the held state it has       the record at rest
 *                                                     learnt already stored
 */
#ifndef GAMEPAD_H
#define GAMEPAD_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h> /* buttonStates is bool for C callers too (C99) */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One attached controller. Owned by the backend: valid until its removal
   callback returns or until Gamepad_shutdown; never keep the pointer longer. */
struct Gamepad_device {
	uint32_t deviceID;        /* unique per attachment, never reused in a process (see above) */
	const char * description; /* NUL-terminated, UTF-8 */
	int32_t vendorID;         /* 0 when the device reports none */
	int32_t productID;        /* 0 when the device reports none */
	uint32_t numAxes;
	uint32_t numButtons;
	float * axisStates;       /* numAxes latest values */
	bool * buttonStates;      /* numButtons latest states, true = pressed */
	void * privateData;       /* the backend's own record */
};

/* Timestamps are seconds on the backend's clock (XInput: the performance
   counter; HID: the value's time stamp; evdev: the event's monotonic time);
   only differences between timestamps of one backend mean anything. */
typedef void (* Gamepad_deviceAttachCallbackFunc)(struct Gamepad_device * device,
	void * context);
typedef void (* Gamepad_deviceRemoveCallbackFunc)(struct Gamepad_device * device,
	void * context);
typedef void (* Gamepad_buttonDownCallbackFunc)(struct Gamepad_device * device,
	uint32_t buttonID, double timestamp, void * context);
typedef void (* Gamepad_buttonUpCallbackFunc)(struct Gamepad_device * device,
	uint32_t buttonID, double timestamp, void * context);
typedef void (* Gamepad_axisMoveCallbackFunc)(struct Gamepad_device * device,
	uint32_t axisID, float value, float lastValue, double timestamp, void * context);

/* Registration: stores the pair, replacing the previous one; a null callback
   switches that notification off. Read at the moment of each notification.
   Thread: any time, on the library's thread. */
void Gamepad_deviceAttachFunc(Gamepad_deviceAttachCallbackFunc callback, void * context);
void Gamepad_deviceRemoveFunc(Gamepad_deviceRemoveCallbackFunc callback, void * context);
void Gamepad_buttonDownFunc(Gamepad_buttonDownCallbackFunc callback, void * context);
void Gamepad_buttonUpFunc(Gamepad_buttonUpCallbackFunc callback, void * context);
void Gamepad_axisMoveFunc(Gamepad_axisMoveCallbackFunc callback, void * context);

/* Starts the backend; a second call while started does nothing.
   Thread: becomes the library's thread. Callbacks: XInput and evdev announce
   the controllers already plugged in; HID makes none here (see the table). */
void Gamepad_init(void);

/* Stops the backend and frees every record without removal callbacks.
   Does nothing when stopped. Thread: the library's thread. Callbacks: none. */
void Gamepad_shutdown(void);

/* Number of listed devices (on HID also those not announced yet).
   Thread: the library's thread. Callbacks: none. */
uint32_t Gamepad_numDevices(void);

/* The record at list position index, or null when index >= the count.
   Positions move up when an earlier device leaves; deviceID is the identity.
   Thread: the library's thread. Callbacks: none. */
struct Gamepad_device * Gamepad_deviceAtIndex(uint32_t index);

/* XInput and evdev: bring the list up to date. HID: hears what the system
   reported (matching, removals, values), then delivers queued attachments.
   Thread: the library's thread. Callbacks: attach (with the held state, as
   above); remove. */
void Gamepad_detectDevices(void);

/* Delivers button and axis changes (XInput and evdev also removals found
   while polling, HID those the system reported). A call made from inside one
   of its own callbacks returns at once. Thread: the library's thread.
   Callbacks: button down/up, axis move; remove. */
void Gamepad_processEvents(void);

#ifdef __cplusplus
}
#endif

#endif
