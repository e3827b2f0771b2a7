/*
 * Control of the IOKit HID / CoreFoundation / mach stand-in, for tests and
 * the demo. A scripted HID system: devices with properties and elements are
 * plugged in, report values and are unplugged; a HID manager hears of it
 * only while somebody runs the run loop it is scheduled on, in the mode it
 * is scheduled in. As IOKit does, every matching notification hands over a
 * new device object, and each device object queues at most 20 values
 * between runs, dropping the newest beyond that, while IOHIDDeviceGetValue
 * reads the newest value of an element. Every CF object is reference
 * counted, and the stand-in reports objects leaked, released once too
 * often, or used after their release.
 *
 * Thread: one, the thread whose run loop the test runs.
 */
#ifndef HID_STANDIN_H
#define HID_STANDIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One element of a scripted device. type is an IOHIDElementType value. */
typedef struct HidStandin_element {
	uint32_t type;
	uint32_t cookie;
	uint32_t usagePage;
	uint32_t usage;
	int64_t logicalMin;
	int64_t logicalMax;
	int hasNullState;
} HidStandin_element;

/* What went wrong with CF objects since the last HidStandin_clearReport. */
typedef struct HidStandin_report {
	long liveObjects;  /* objects with references left (after HidStandin_reset: leaks) */
	long overReleases; /* releases of objects that had no reference left */
	long misuses;      /* null or released objects handed to an operation */
} HidStandin_report;

/* Unplugs every device without notifications, forgets pending reports and
   drops the stand-in's own references. Does not clear the report. */
void HidStandin_reset(void);

/* Frees the objects counted so far and zeroes the report. */
void HidStandin_clearReport(void);

HidStandin_report HidStandin_getReport(void);

/* Description of the last problem counted in the report, or "". */
const char * HidStandin_lastProblem(void);

/* A device not yet plugged in, with the number properties "DeviceUsagePage"
   and "DeviceUsage"; returns its handle (from 1, never reused). */
int HidStandin_createDevice(uint32_t usagePage, uint32_t usage);

/* Sets a property to a number or a string, replacing an earlier one. */
void HidStandin_setNumberProperty(int device, const char * key, int64_t value);
void HidStandin_setStringProperty(int device, const char * key, const char * utf8);
/* A string property from raw UTF-16 units, so lone surrogates can be given. */
void HidStandin_setUtf16Property(int device, const char * key, const uint16_t * units, size_t count);

/* Adds a usage pair to the device's "DeviceUsagePairs" (an array of
   dictionaries of "DeviceUsagePage" and "DeviceUsage"). Matching compares
   every matching dictionary with the device's own usage and with each pair,
   and the manager makes one matching notification per dictionary matched:
   a pad that declares two of the asked usages is reported twice. */
void HidStandin_addUsagePair(int device, uint32_t usagePage, uint32_t usage);

void HidStandin_addElement(int device, const HidStandin_element * element);

/* Adds elements from a compact descriptor of words separated by spaces, with
   cookies counting on from the last element's (the first element gets 1):
     hat[:MIN:MAX[:null]]  hat switch, usage 0x39, type misc (0..7 with a null state by default)
     axis:MIN:MAX          input axis element (type 3), usages from 0x30 on
     misc:MIN:MAX          input misc element (type 1), usage 0x30
     buttons:N             N button elements (type 2)
     button:PAGE:USAGE     one button element of that page and usage (numbers in C notation)
     usage:PAGE:USAGE:MIN:MAX  one input misc element of that page and usage
     output, collection    elements the backend ignores
   Returns the number of elements added, or -1 for a malformed descriptor. */
int HidStandin_addElements(int device, const char * descriptor);

/* Makes the device's element list unobtainable (IOHIDDeviceCopyMatchingElements gives null). */
void HidStandin_failElementList(int device, int fail);

/* Plugs the device in: matched at the next run of a manager's run loop. */
void HidStandin_plugIn(int device);

/* A game pad (usage page 1, usage 5) with "VendorID", "ProductID", "Product"
   (no "Product" when product is null) and the descriptor's elements, plugged
   in; returns its handle, or 0 for a malformed descriptor. */
int HidStandin_addDevice(int32_t vendorID, int32_t productID, const char * product, const char * descriptor);

/* Unplugs the device: it is gone at once, and each manager that holds
   device objects of it reports their removals at its next run. A device
   already unplugged is left alone. */
void HidStandin_unplug(int device);

/* The device reports a value of the element with this cookie: it is the
   element's current value at once, and it is queued in every device object
   of the device that has a value callback registered, unless that object
   has 20 values queued already (then it is lost for that queue). Length in
   bytes, timestamp in mach time units. Returns 0 when there is no such element. */
int HidStandin_reportValue(int device, uint32_t cookie, int64_t value, int64_t length, uint64_t timestamp);

/* Runs the current thread's run loop once in the default mode, as an
   application does: only managers scheduled in that mode deliver. Arrivals,
   removals and values reported before this call are delivered in order.
   Returns the number of callbacks made. As IOKit does: a removal callback is
   made without the manager retained, and the manager is used again after it
   returns; a departing device's values still reach its registrations until
   its managers have let it go; a manager whose matching is set while its
   matching callback is registered reports the present devices at once and
   again at the next run. CFRunLoopRunInMode runs it in any mode. */
int HidStandin_runLoopRunOnce(void);

/* Runs the current thread's run loop once in each mode in which a HID
   manager is scheduled on it: what the library's own runs deliver, for
   tests that do not go through its calls. Returns the callbacks made. */
int HidStandin_runManagerModesOnce(void);

/* Time base handed out by mach_timebase_info (1/1 at first). */
void HidStandin_setTimebase(uint32_t numer, uint32_t denom);

/* Makes IOHIDManagerCreate give null while set. */
void HidStandin_failManagerCreate(int fail);

/* Number of input value callbacks registered on the device's objects (one
   per context each), also on objects already released. */
int HidStandin_valueCallbackRegistered(int device);

/* Number of HID managers alive. */
int HidStandin_liveManagers(void);

#ifdef __cplusplus
}
#endif

#endif
