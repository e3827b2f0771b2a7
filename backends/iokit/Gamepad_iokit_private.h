/*
 * The IOKit HID backend's own record of a device (Gamepad_device.privateData).
 * For the backend, and for the fuzzer and tests that look inside a record.
 */
#ifndef GAMEPAD_IOKIT_PRIVATE_H
#define GAMEPAD_IOKIT_PRIVATE_H

#include <IOKit/hid/IOHIDLib.h>

#include <stdbool.h>
#include <stdint.h>

/* One axis; a hat switch takes two, the second marked isHatSecondAxis. */
struct HidAxisElement {
	IOHIDElementCookie cookie;
	int64_t logicalMin;
	int64_t logicalMax;
	bool hasNullState;
	bool isHatSwitch;
	bool isHatSecondAxis;
	int32_t code;           /* usage page and usage, as Gamepad_describeAxis gives it */
	IOHIDElementRef element; /* held by HidDeviceData.elements; null in a hat's second axis */
};

struct HidDeviceData {
	/* The device object the record was made of; its removal removes the record. */
	IOHIDDeviceRef deviceRef;
	struct HidAxisElement * axisElements;
	IOHIDElementCookie * buttonCookies;
	/* Until its attachment has been delivered and its state reported right
	   after it, a device's input only changes its state. What that report
	   has told so far is kept here, so that input arriving during its
	   callbacks is reported too, and nothing twice. */
	bool announced;
	double latestTimestamp; /* of the newest value taken before that */
	float * reportedAxes;
	bool * reportedButtons;
	/* What Gamepad_describeButton and Gamepad_describeVersion answer. */
	int32_t * buttonCodes;  /* by button number: usage page and usage */
	int32_t version;        /* "VersionNumber", 0 when missing */
	/* The registry entry behind deviceRef, which identifies the pad: IOKit
	   makes a new object for every matching notification. 0 when unknown. */
	uint64_t registryEntryID;
	/* The device's element list, kept so that the elements below stay valid:
	   each frame reads their current values. */
	CFArrayRef elements;
	IOHIDElementRef * buttonElements; /* by button number */
};

#endif
