/*
 * What a backend tells about a listed device beyond its record: which
 * backend it is, the device's bus and version numbers, and the platform code
 * of each button and axis, so that Java can work out a standard layout.
 *
 *   XInput:    a button's wButtons mask; axes 0 LX, 1 LY, 2 RX, 3 RY, 4 LT, 5 RT.
 *   IOKit HID: (usage page << 16) | usage; a hat switch's two axes carry
 *              GAMEPAD_CODE_HAT, its vertical one also GAMEPAD_CODE_HAT_VERTICAL.
 *   evdev:     the EV_KEY or EV_ABS code; GAMEPAD_CODE_HAT on an axis read
 *              as a digital hat.
 *
 * Internal to the library: hidden, never exported by any deliverable.
 * Thread: the library's thread only. device is a listed record; buttonID and
 * axisID are below its counts.
 */
#ifndef GAMEPAD_DESCRIBE_H
#define GAMEPAD_DESCRIBE_H

#include "Gamepad.h"
#include "Gamepad_notify.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GAMEPAD_BACKEND_XINPUT 1
#define GAMEPAD_BACKEND_IOKIT_HID 2
#define GAMEPAD_BACKEND_EVDEV 3

#define GAMEPAD_CODE_UNKNOWN (-1)
#define GAMEPAD_CODE_HAT 0x01000000
#define GAMEPAD_CODE_HAT_VERTICAL 0x02000000

/* One of the GAMEPAD_BACKEND_ values. */
GAMEPAD_INTERNAL int32_t Gamepad_describeBackend(void);

/* evdev: the input_id bus type; IOKit HID: 3 (USB); XInput: 0. */
GAMEPAD_INTERNAL int32_t Gamepad_describeBus(const struct Gamepad_device * device);

/* evdev: the input_id version; IOKit HID: "VersionNumber", or 0; XInput: 0. */
GAMEPAD_INTERNAL int32_t Gamepad_describeVersion(const struct Gamepad_device * device);

/* The platform code of a button or an axis, GAMEPAD_CODE_UNKNOWN when there is none. */
GAMEPAD_INTERNAL int32_t Gamepad_describeButton(const struct Gamepad_device * device,
	uint32_t buttonID);
GAMEPAD_INTERNAL int32_t Gamepad_describeAxis(const struct Gamepad_device * device,
	uint32_t axisID);

#ifdef __cplusplus
}
#endif

#endif
