/*
 * The callbacks the native benchmarks and the comparison in the VM register:
 * they only count, so that what is measured is the library and not the
 * application.
 */
#ifndef COUNTING_CALLBACKS_H
#define COUNTING_CALLBACKS_H

#include <stdint.h>

#include "Gamepad.h"

static uint64_t notifications = 0;

static void countButton(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	(void) device;
	(void) buttonID;
	(void) timestamp;
	(void) context;
	notifications++;
}

static void countAxis(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context) {
	(void) device;
	(void) axisID;
	(void) value;
	(void) lastValue;
	(void) timestamp;
	(void) context;
	notifications++;
}

#endif
