/*
 * Gamepad API: the seam between the Java bridge and a platform backend.
 *
 * Thread: everything here runs on one thread, the one that calls Gamepad_init.
 * All later calls come from it and every callback is made on it. On the HID
 * backend that thread's run loop must also run (in the default mode): device
 * matching, removals and input values are reported only from it. The library
 * creates no threads and takes no locks.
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
	uint32_t deviceID;        /* unique per attachment, never reused in a process */
	const char * description; /* NUL-terminated, UTF-8 */
	int32_t vendorID;         /* 0 when the device reports none */
	int32_t productID;        /* 0 when the device reports none */
	uint32_t numAxes;
	uint32_t numButtons;
	float * axisStates;       /* numAxes latest values */
	bool * buttonStates;      /* numButtons latest states, true = pressed */
	void * privateData;       /* the backend's own record */
};

typedef void (* Gamepad_deviceAttachCallbackFunc)(struct Gamepad_device * device, void * context);
typedef void (* Gamepad_deviceRemoveCallbackFunc)(struct Gamepad_device * device, void * context);
typedef void (* Gamepad_buttonDownCallbackFunc)(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context);
typedef void (* Gamepad_buttonUpCallbackFunc)(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context);
typedef void (* Gamepad_axisMoveCallbackFunc)(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context);

/* Registration: stores the pair, replacing the previous one; a null callback
   switches that notification off. Read at the moment of each notification.
   Thread: any time, on the library's thread. */
void Gamepad_deviceAttachFunc(Gamepad_deviceAttachCallbackFunc callback, void * context);
void Gamepad_deviceRemoveFunc(Gamepad_deviceRemoveCallbackFunc callback, void * context);
void Gamepad_buttonDownFunc(Gamepad_buttonDownCallbackFunc callback, void * context);
void Gamepad_buttonUpFunc(Gamepad_buttonUpCallbackFunc callback, void * context);
void Gamepad_axisMoveFunc(Gamepad_axisMoveCallbackFunc callback, void * context);

/* Starts the backend; a second call while started does nothing.
   Thread: becomes the library's thread. Callbacks: XInput announces the
   controllers already plugged in (attach); HID makes none here. */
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

/* XInput: brings the list up to date. HID: delivers queued attachments.
   Thread: the library's thread. Callbacks: attach, and on XInput remove. */
void Gamepad_detectDevices(void);

/* Delivers button and axis changes (XInput also removals found while polling).
   A call made from inside one of its own callbacks returns at once.
   Thread: the library's thread. Callbacks: button down/up, axis move, XInput remove. */
void Gamepad_processEvents(void);

#ifdef __cplusplus
}
#endif

#endif
