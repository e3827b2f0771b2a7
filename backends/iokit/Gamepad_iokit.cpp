/*
 * IOKit HID backend of the Gamepad API (macOS).
 *
 * The HID manager is scheduled once, on the run loop of the thread that
 * calls Gamepad_init, in a run-loop mode of the library's own. Nothing else
 * has sources in that mode, and the application never runs it: only
 * Gamepad_detectDevices and Gamepad_processEvents do, without waiting. So a
 * program that never runs its run loop (a plain Java loop, a server thread,
 * a toolkit's event thread) still sees its pads, and no library callback
 * runs inside the application's own runs of its run loop. During those runs
 * matched devices become records at once and their attachments are queued,
 * input values update the state arrays at once and are queued as button and
 * axis events, and removals are announced at once; then the two calls
 * deliver the queues. Until its attachment is delivered, a device's input
 * only changes its state, which then follows the attachment as Gamepad.h
 * sets.
 *
 * Thread: one. The run-loop callbacks and every Gamepad_ call share the list
 * and the queues without locks.
 */
#include <IOKit/IOKitLib.h>
#include <IOKit/hid/IOHIDLib.h>
#include <CoreFoundation/CoreFoundation.h>
#include <mach/mach_time.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Gamepad.h"
#include "Gamepad_describe.h"
#include "Gamepad_devices.h"
#include "Gamepad_notify.h"
#include "Gamepad_private.h"
#include "Gamepad_iokit_private.h"

#define EVENT_DEVICE_ATTACHED 0
#define EVENT_DEVICE_REMOVED 1
#define EVENT_BUTTON_DOWN 2
#define EVENT_BUTTON_UP 3
#define EVENT_AXIS_MOVED 4

#define UNKNOWN_DESCRIPTION "[Unknown]"

/* The library's own run-loop mode: a private name, so that only the HID
   manager and the devices it schedules have sources there. */
#define LIBRARY_RUN_LOOP_MODE "com.corvanite.input.gamepad.hid"
/* Sources handled by one call at most, so that a flood of reports cannot hold the caller. */
#define MAX_SOURCES_PER_RUN 1024

/* Axis values longer than this many bytes are not read as axes. */
#define MAX_AXIS_VALUE_LENGTH 4

struct QueuedEvent {
	uint32_t deviceID;
	uint32_t eventType;
	void * eventData;
};

struct ButtonEventData {
	struct Gamepad_device * device;
	double timestamp;
	uint32_t buttonID;
	bool down;
};

struct AxisEventData {
	struct Gamepad_device * device;
	double timestamp;
	uint32_t axisID;
	float value;
	float lastValue;
};

static IOHIDManagerRef hidManager = NULL;
/* On the heap, grown by one for each matched device. */
static struct Gamepad_deviceList deviceList = {NULL, 0, NULL};

static struct QueuedEvent * deviceEventQueue = NULL;
static uint64_t deviceEventCount = 0;
static uint64_t deviceEventQueueSize = 0;

static struct QueuedEvent * inputEventQueue = NULL;
static uint64_t inputEventCount = 0;
static uint64_t inputEventQueueSize = 0;

/* Entries before these positions have been taken by the drain under way:
   delivered, or in delivery with their payload owned by the drain. A purge
   or a nested drain only ever looks at the entries from here on, so a drain
   whose callback lets the run loop run neither skips nor repeats an entry. */
static uint64_t deviceEventHead = 0;
static uint64_t inputEventHead = 0;

static bool inProcessEvents = false;
/* The run loop the manager is scheduled on, and whether a call runs it now. */
static CFRunLoopRef hidRunLoop = NULL;
static bool inRunLoop = false;
static mach_timebase_info_data_t timebaseInfo = {0, 0};

/* A manager stopped inside one of its callbacks, waiting for its release.
   IOKit makes a removal callback without retaining the manager and uses the
   manager again once the callback returns, so a release from inside would
   free it under IOKit's feet. Each started manager gets its slot at the
   start, so that parking it can never fail for want of memory. */
struct ParkedManager {
	IOHIDManagerRef manager;
	struct ParkedManager * next;
};

static struct ParkedManager * hidManagerSlot = NULL;
static struct ParkedManager * parkedManagers = NULL;
/* Depth of the HID manager callbacks under way. */
static uint32_t hidCallbackDepth = 0;

/* ---- The two queues ---- */

/* Appends one entry, growing the capacity to 1 or by doubling; false when it cannot grow. */
static bool appendQueuedEvent(struct QueuedEvent ** queue, uint64_t * count, uint64_t * size,
	uint32_t deviceID, uint32_t eventType, void * eventData) {
	if (*count >= *size) {
		uint64_t newSize = *size == 0 ? 1 : *size * 2;
		struct QueuedEvent * grown;

		if (newSize > SIZE_MAX / sizeof(struct QueuedEvent)) {
			return false;
		}
		grown = (struct QueuedEvent *) realloc(*queue, (size_t) newSize * sizeof(struct QueuedEvent));
		if (grown == NULL) {
			return false;
		}
		*queue = grown;
		*size = newSize;
	}
	(*queue)[*count].deviceID = deviceID;
	(*queue)[*count].eventType = eventType;
	(*queue)[*count].eventData = eventData;
	(*count)++;
	return true;
}

/* Queues a device event; false when the queue cannot grow. */
static bool queueDeviceEvent(uint32_t deviceID, uint32_t eventType, void * eventData) {
	return appendQueuedEvent(&deviceEventQueue, &deviceEventCount, &deviceEventQueueSize, deviceID, eventType, eventData);
}

/* Queues an input event, which then owns the payload; when the queue cannot grow the event is dropped. */
static void queueInputEvent(uint32_t deviceID, uint32_t eventType, void * eventData) {
	if (!appendQueuedEvent(&inputEventQueue, &inputEventCount, &inputEventQueueSize, deviceID, eventType, eventData)) {
		free(eventData);
	}
}

/* Moves the entries not yet taken by a drain to the front once the drain stops. */
static void compactQueue(struct QueuedEvent * queue, uint64_t * count, uint64_t * head) {
	if (*head == 0) {
		return;
	}
	if (*count > *head) {
		memmove(queue, queue + *head, (size_t) (*count - *head) * sizeof(struct QueuedEvent));
	}
	*count -= *head;
	*head = 0;
}

/* Drops one device's entries not yet taken by a drain, keeping the order of the rest. */
static void removeDeviceEntries(struct QueuedEvent * queue, uint64_t * count, uint64_t head, uint32_t deviceID, bool ownsPayloads) {
	uint64_t kept = head;
	uint64_t index;

	for (index = head; index < *count; index++) {
		if (queue[index].deviceID == deviceID) {
			if (ownsPayloads) {
				free(queue[index].eventData);
			}
		} else {
			queue[kept++] = queue[index];
		}
	}
	*count = kept;
}

/* A device that goes away takes its undelivered events with it. */
static void purgeDeviceEvents(uint32_t deviceID) {
	removeDeviceEntries(inputEventQueue, &inputEventCount, inputEventHead, deviceID, true);
	removeDeviceEntries(deviceEventQueue, &deviceEventCount, deviceEventHead, deviceID, false);
}

/* Makes the callback one queued entry stands for; frees nothing. */
static void processQueuedEvent(const struct QueuedEvent * entry) {
	switch (entry->eventType) {
		case EVENT_DEVICE_ATTACHED:
			Gamepad_notifyDeviceAttach((struct Gamepad_device *) entry->eventData);
			break;
		case EVENT_DEVICE_REMOVED:
			Gamepad_notifyDeviceRemove((struct Gamepad_device *) entry->eventData);
			break;
		case EVENT_BUTTON_DOWN: {
			const struct ButtonEventData * button = (const struct ButtonEventData *) entry->eventData;
			Gamepad_notifyButtonDown(button->device, button->buttonID, Gamepad_givenTime, &button->timestamp);
			break;
		}
		case EVENT_BUTTON_UP: {
			const struct ButtonEventData * button = (const struct ButtonEventData *) entry->eventData;
			Gamepad_notifyButtonUp(button->device, button->buttonID, Gamepad_givenTime, &button->timestamp);
			break;
		}
		case EVENT_AXIS_MOVED: {
			const struct AxisEventData * axis = (const struct AxisEventData *) entry->eventData;
			Gamepad_notifyAxisMove(axis->device, axis->axisID, axis->value, axis->lastValue, Gamepad_givenTime, &axis->timestamp);
			break;
		}
		default:
			break;
	}
}

/* ---- Device records ---- */

/* The value callback's context: the record's identifier, which is looked up
   in the list, so a value that comes late never meets a freed record. IOKit
   keeps a registration per context, so it also unregisters the callback. */
static void * valueContext(uint32_t deviceID) {
	return (void *) (uintptr_t) deviceID;
}

/* Frees a record and everything it owns; fields never filled are null. */
static void freeDeviceRecord(struct Gamepad_device * record) {
	struct HidDeviceData * hidData = (struct HidDeviceData *) record->privateData;

	if (hidData != NULL) {
		free(hidData->axisElements);
		free(hidData->buttonCookies);
		free(hidData->buttonCodes);
		free(hidData->reportedAxes);
		free(hidData->reportedButtons);
		free(hidData->buttonElements);
		if (hidData->elements != NULL) {
			CFRelease(hidData->elements);
		}
		free(hidData);
	}
	free((void *) record->description);
	free(record->axisStates);
	free(record->buttonStates);
	free(record);
}

/* Stops a device's input: no more values are taken and its queued events are
   dropped. Done before its removal is announced too, so that a removal
   callback that drains the queues never sees the device's input after its
   removal. */
static void silenceDevice(struct Gamepad_device * record) {
	struct HidDeviceData * hidData = (struct HidDeviceData *) record->privateData;

	IOHIDDeviceRegisterInputValueCallback(hidData->deviceRef, NULL, valueContext(record->deviceID));
	purgeDeviceEvents(record->deviceID);
}

/* Tears a listed device down: no more values, no undelivered events, no memory. */
static void disposeDevice(struct Gamepad_device * record) {
	silenceDevice(record);
	freeDeviceRecord(record);
}

/* Reads a numeric device property as a signed 32-bit number, 0 when missing or not a number. */
static int32_t readNumberProperty(IOHIDDeviceRef device, CFStringRef key) {
	CFTypeRef property = IOHIDDeviceGetProperty(device, key);
	SInt32 number = 0;

	if (property != NULL && CFGetTypeID(property) == CFNumberGetTypeID()) {
		CFNumberGetValue((CFNumberRef) property, kCFNumberSInt32Type, &number);
	}
	return number;
}

/* The product name in UTF-8 with "?" for what cannot be converted, or "[Unknown]"; null when out of memory. */
static char * copyDescription(IOHIDDeviceRef device) {
	CFTypeRef property = IOHIDDeviceGetProperty(device, CFSTR(kIOHIDProductKey));
	char * description;

	if (property != NULL && CFGetTypeID(property) == CFStringGetTypeID()) {
		CFStringRef name = (CFStringRef) property;
		CFRange range = CFRangeMake(0, CFStringGetLength(name));
		CFIndex needed = 0;
		CFIndex used = 0;

		CFStringGetBytes(name, range, kCFStringEncodingUTF8, '?', false, NULL, 0, &needed);
		if (needed < 0) {
			needed = 0;
		}
		description = (char *) malloc((size_t) needed + 1);
		if (description == NULL) {
			return NULL;
		}
		CFStringGetBytes(name, range, kCFStringEncodingUTF8, '?', false, (UInt8 *) description, needed, &used);
		if (used < 0 || used > needed) {
			used = 0;
		}
		description[used] = '\0';
		return description;
	}
	description = (char *) malloc(sizeof(UNKNOWN_DESCRIPTION));
	if (description != NULL) {
		memcpy(description, UNKNOWN_DESCRIPTION, sizeof(UNKNOWN_DESCRIPTION));
	}
	return description;
}

/* Appends one axis entry; false when the array cannot grow. */
static bool appendAxis(struct Gamepad_device * record, struct HidDeviceData * hidData, const struct HidAxisElement * axis) {
	struct HidAxisElement * grown = (struct HidAxisElement *) realloc(hidData->axisElements,
		((size_t) record->numAxes + 1) * sizeof(struct HidAxisElement));

	if (grown == NULL) {
		return false;
	}
	hidData->axisElements = grown;
	grown[record->numAxes] = *axis;
	record->numAxes++;
	return true;
}

/* Appends one button's element, cookie and code; false when the arrays cannot grow. */
static bool appendButton(struct Gamepad_device * record, struct HidDeviceData * hidData,
	IOHIDElementRef element, int32_t code) {
	size_t count = (size_t) record->numButtons + 1;
	IOHIDElementCookie * grown = (IOHIDElementCookie *) realloc(hidData->buttonCookies,
		count * sizeof(IOHIDElementCookie));
	int32_t * grownCodes;
	IOHIDElementRef * grownElements;

	if (grown == NULL) {
		return false;
	}
	hidData->buttonCookies = grown;
	grownCodes = (int32_t *) realloc(hidData->buttonCodes, count * sizeof(int32_t));
	if (grownCodes == NULL) {
		return false;
	}
	hidData->buttonCodes = grownCodes;
	grownElements = (IOHIDElementRef *) realloc(hidData->buttonElements, count * sizeof(IOHIDElementRef));
	if (grownElements == NULL) {
		return false;
	}
	hidData->buttonElements = grownElements;
	grown[record->numButtons] = IOHIDElementGetCookie(element);
	grownCodes[record->numButtons] = code;
	grownElements[record->numButtons] = element;
	record->numButtons++;
	return true;
}

/* An element's usage page and usage in one number; vendor pages come out negative. */
static int32_t elementCode(IOHIDElementRef element) {
	uint32_t page = IOHIDElementGetUsagePage(element) & 0xFFFF;
	uint32_t usage = IOHIDElementGetUsage(element) & 0xFFFF;

	return (int32_t) (page << 16 | usage);
}

/* Adds the axis or button one element stands for; a hat switch takes two axes. */
static bool addElement(struct Gamepad_device * record, struct HidDeviceData * hidData, IOHIDElementRef element) {
	IOHIDElementType type = IOHIDElementGetType(element);

	if (type == kIOHIDElementTypeInput_Misc || type == kIOHIDElementTypeInput_Axis) {
		struct HidAxisElement axis;

		memset(&axis, 0, sizeof(axis));
		axis.cookie = IOHIDElementGetCookie(element);
		axis.logicalMin = IOHIDElementGetLogicalMin(element);
		axis.logicalMax = IOHIDElementGetLogicalMax(element);
		axis.hasNullState = IOHIDElementHasNullState(element) != 0;
		axis.isHatSwitch = IOHIDElementGetUsage(element) == kHIDUsage_GD_Hatswitch;
		axis.code = elementCode(element) | (axis.isHatSwitch ? GAMEPAD_CODE_HAT : 0);
		axis.element = element;
		if (!appendAxis(record, hidData, &axis)) {
			return false;
		}
		if (axis.isHatSwitch) {
			struct HidAxisElement secondAxis;

			memset(&secondAxis, 0, sizeof(secondAxis));
			secondAxis.isHatSecondAxis = true;
			secondAxis.code = axis.code | GAMEPAD_CODE_HAT_VERTICAL;
			return appendAxis(record, hidData, &secondAxis);
		}
		return true;
	}
	if (type == kIOHIDElementTypeInput_Button) {
		return appendButton(record, hidData, element, elementCode(element));
	}
	return true;
}

/* Walks the device's elements in order, keeping the list for the record;
   a device whose list cannot be had gets no axes and no buttons. */
static bool readElements(struct Gamepad_device * record, struct HidDeviceData * hidData, IOHIDDeviceRef device) {
	CFArrayRef elements = IOHIDDeviceCopyMatchingElements(device, NULL, kIOHIDOptionsTypeNone);
	bool complete = true;
	CFIndex count;
	CFIndex index;

	if (elements == NULL) {
		return true;
	}
	hidData->elements = elements;
	count = CFArrayGetCount(elements);
	for (index = 0; complete && index < count; index++) {
		complete = addElement(record, hidData, (IOHIDElementRef) CFArrayGetValueAtIndex(elements, index));
	}
	return complete;
}

/* The state arrays and what the report after the attachment told, all zero; false when out of memory. */
static bool allocateStates(struct Gamepad_device * record, struct HidDeviceData * hidData) {
	record->axisStates = (float *) calloc(record->numAxes, sizeof(float));
	record->buttonStates = (bool *) calloc(record->numButtons, sizeof(bool));
	hidData->reportedAxes = (float *) calloc(record->numAxes, sizeof(float));
	hidData->reportedButtons = (bool *) calloc(record->numButtons, sizeof(bool));
	if (record->numAxes > 0 && (record->axisStates == NULL || hidData->reportedAxes == NULL)) {
		return false;
	}
	return record->numButtons == 0 || (record->buttonStates != NULL && hidData->reportedButtons != NULL);
}

/* Builds a complete record for a matched device; null when memory runs out (nothing is left allocated). */
static struct Gamepad_device * createDeviceRecord(IOHIDDeviceRef device) {
	struct Gamepad_device * record = (struct Gamepad_device *) calloc(1, sizeof(struct Gamepad_device));
	struct HidDeviceData * hidData;

	if (record == NULL) {
		return NULL;
	}
	record->deviceID = Gamepad_newDeviceID();
	record->vendorID = readNumberProperty(device, CFSTR(kIOHIDVendorIDKey));
	record->productID = readNumberProperty(device, CFSTR(kIOHIDProductIDKey));
	hidData = (struct HidDeviceData *) calloc(1, sizeof(struct HidDeviceData));
	if (hidData == NULL) {
		freeDeviceRecord(record);
		return NULL;
	}
	hidData->deviceRef = device;
	hidData->version = readNumberProperty(device, CFSTR(kIOHIDVersionNumberKey));
	record->privateData = hidData;
	record->description = copyDescription(device);
	if (record->description == NULL || !readElements(record, hidData, device)) {
		freeDeviceRecord(record);
		return NULL;
	}
	if (!allocateStates(record, hidData)) {
		freeDeviceRecord(record);
		return NULL;
	}
	return record;
}

/* List position of the record with this identifier, or GAMEPAD_DEVICE_NOT_FOUND. */
static uint32_t findDeviceByID(uint32_t deviceID) {
	return Gamepad_findDevice(&deviceList, deviceID);
}

/* List position of the record made of this device object, or GAMEPAD_DEVICE_NOT_FOUND. */
static uint32_t findDeviceByRef(IOHIDDeviceRef device) {
	uint32_t index;

	for (index = 0; index < deviceList.count; index++) {
		if (((struct HidDeviceData *) deviceList.devices[index]->privateData)->deviceRef == device) {
			return index;
		}
	}
	return GAMEPAD_DEVICE_NOT_FOUND;
}

/* The registry entry ID of the service behind a device object, 0 when it cannot be had. */
static uint64_t registryEntryOf(IOHIDDeviceRef device) {
	io_service_t service = IOHIDDeviceGetService(device);
	uint64_t entryID = 0;

	if (service == IO_OBJECT_NULL || IORegistryEntryGetRegistryEntryID(service, &entryID) != KERN_SUCCESS) {
		return 0;
	}
	return entryID;
}

/* List position of the record of this registry entry, or GAMEPAD_DEVICE_NOT_FOUND; an
   unknown entry (0) matches none. */
static uint32_t findDeviceByEntry(uint64_t entryID) {
	uint32_t index;

	for (index = 0; entryID != 0 && index < deviceList.count; index++) {
		if (((struct HidDeviceData *) deviceList.devices[index]->privateData)->registryEntryID == entryID) {
			return index;
		}
	}
	return GAMEPAD_DEVICE_NOT_FOUND;
}

/* ---- Value decoding ---- */

/* The value's time stamp in seconds on the mach clock (unsigned 64-bit: low
   bits of the product kept). The time base is asked for until it has a
   denominator; 0 while it has none, never a division by zero. */
static double valueTimestamp(IOHIDValueRef value) {
	uint64_t ticks = IOHIDValueGetTimeStamp(value);

	if (timebaseInfo.denom == 0) {
		mach_timebase_info(&timebaseInfo);
	}
	if (timebaseInfo.denom == 0) {
		return 0.0;
	}
	return (double) (ticks * timebaseInfo.numer / timebaseInfo.denom) * 1e-9;
}

/* Axis number of the plain or hat element with this cookie, or numAxes; wide values match no axis. */
static uint32_t findAxis(const struct Gamepad_device * record, const struct HidDeviceData * hidData,
	IOHIDElementCookie cookie, CFIndex length) {
	uint32_t index;

	if (length > MAX_AXIS_VALUE_LENGTH) {
		return record->numAxes;
	}
	for (index = 0; index < record->numAxes; index++) {
		if (!hidData->axisElements[index].isHatSecondAxis && hidData->axisElements[index].cookie == cookie) {
			break;
		}
	}
	return index;
}

/* Button number of the element with this cookie, or numButtons. */
static uint32_t findButton(const struct Gamepad_device * record, const struct HidDeviceData * hidData, IOHIDElementCookie cookie) {
	uint32_t index;

	for (index = 0; index < record->numButtons; index++) {
		if (hidData->buttonCookies[index] == cookie) {
			break;
		}
	}
	return index;
}

/* Queues an axis event; out of memory drops it. */
static void queueAxisMove(struct Gamepad_device * record, uint32_t axisID, float value, float lastValue,
	double timestamp) {
	struct AxisEventData * data = (struct AxisEventData *) malloc(sizeof(struct AxisEventData));

	if (data != NULL) {
		data->device = record;
		data->timestamp = timestamp;
		data->axisID = axisID;
		data->value = value;
		data->lastValue = lastValue;
		queueInputEvent(record->deviceID, EVENT_AXIS_MOVED, data);
	}
}

/* Queues a button event; out of memory drops it. */
static void queueButtonChange(struct Gamepad_device * record, uint32_t buttonID, bool pressed, double timestamp) {
	struct ButtonEventData * data = (struct ButtonEventData *) malloc(sizeof(struct ButtonEventData));

	if (data != NULL) {
		data->device = record;
		data->timestamp = timestamp;
		data->buttonID = buttonID;
		data->down = pressed;
		queueInputEvent(record->deviceID, pressed ? EVENT_BUTTON_DOWN : EVENT_BUTTON_UP, data);
	}
}

/* Takes a new axis value into the state; its event is queued once the
   device has been announced, before that its time is kept. */
static void takeAxisValue(struct Gamepad_device * record, uint32_t axisID, float value, double timestamp) {
	struct HidDeviceData * hidData = (struct HidDeviceData *) record->privateData;
	float lastValue;

	/* Every reported axis value is an event, a repeated one too. */
	Gamepad_storeAxis(record, axisID, value, &lastValue);
	if (hidData->announced) {
		queueAxisMove(record, axisID, value, lastValue, timestamp);
	} else {
		hidData->latestTimestamp = timestamp;
	}
}

/* The same for a button, but a value equal to the button's state is no
   press or release and queues nothing. */
static void takeButtonValue(struct Gamepad_device * record, uint32_t buttonID, bool pressed, double timestamp) {
	struct HidDeviceData * hidData = (struct HidDeviceData *) record->privateData;
	bool changed = Gamepad_storeButton(record, buttonID, pressed);

	if (!hidData->announced) {
		hidData->latestTimestamp = timestamp;
	} else if (changed) {
		queueButtonChange(record, buttonID, pressed, timestamp);
	}
}

/* Widens the range to the value and maps it to [-1, 1]. Differences are taken
   unsigned (the value lies between the widened bounds), so no range overflows;
   while the bounds are equal the axis reads 0, never a division by zero. */
static float normaliseAxisValue(struct HidAxisElement * axis, int64_t value) {
	float offset;
	float span;
	float ratio;

	if (value < axis->logicalMin) {
		axis->logicalMin = value;
	}
	if (value > axis->logicalMax) {
		axis->logicalMax = value;
	}
	if (axis->logicalMax == axis->logicalMin) {
		return 0.0f;
	}
	offset = (float) ((uint64_t) value - (uint64_t) axis->logicalMin);
	span = (float) ((uint64_t) axis->logicalMax - (uint64_t) axis->logicalMin);
	ratio = offset / span;
	return (ratio + ratio) - 1.0f;
}

/* True when a hat value means "no direction": anywhere outside its logical
   range, whether or not the hat declares a null state. Cheap pads without
   the null-state flag rest at 8 or 15 on a 0..7 hat. */
static bool hatIsCentred(const struct HidAxisElement * hat, int64_t reported) {
	return reported < hat->logicalMin || reported > hat->logicalMax;
}

/* Splits a hat value into horizontal and vertical halves, counting
   directions from the logical minimum (up) clockwise. The arithmetic is
   128-bit so that extreme logical ranges cannot overflow; for every range a
   64-bit signed computation could hold the results are the same. */
static void decodeHat(const struct HidAxisElement * hat, int64_t reported, float * x, float * y) {
	__int128 range = (__int128) hat->logicalMax - hat->logicalMin + 1;
	__int128 position = (__int128) reported - hat->logicalMin;
	__int128 half;
	__int128 quarter;

	if (hatIsCentred(hat, reported)) {
		*x = 0.0f;
		*y = 0.0f;
		return;
	}
	half = range / 2;
	quarter = range / 4;
	*x = (position > 0 && position < half) ? 1.0f : (position > half ? -1.0f : 0.0f);
	if (position < quarter || position > 3 * quarter) {
		*y = -1.0f;
	} else if (position > quarter && position < 3 * quarter) {
		*y = 1.0f;
	} else {
		*y = 0.0f;
	}
}

/* Queues the hat halves that changed, horizontal first. */
static void handleHatValue(struct Gamepad_device * record, uint32_t axisID, const struct HidAxisElement * hat, int64_t value, double timestamp) {
	float x;
	float y;

	decodeHat(hat, value, &x, &y);
	if (x != record->axisStates[axisID]) {
		takeAxisValue(record, axisID, x, timestamp);
	}
	if (y != record->axisStates[axisID + 1]) {
		takeAxisValue(record, axisID + 1, y, timestamp);
	}
}

/* Input value callback of every registered device, its context the record's
   identifier; a value of a device no longer listed is ignored. */
static void onDeviceValueChanged(void * context, IOReturn result, void * sender, IOHIDValueRef value) {
	uint32_t index = findDeviceByID((uint32_t) (uintptr_t) context);
	struct Gamepad_device * record;
	struct HidDeviceData * hidData;
	IOHIDElementRef element;
	IOHIDElementCookie cookie;
	uint32_t axisID;
	uint32_t buttonID;

	(void) result;
	(void) sender;
	if (index == GAMEPAD_DEVICE_NOT_FOUND) {
		return;
	}
	record = deviceList.devices[index];
	hidData = (struct HidDeviceData *) record->privateData;
	element = IOHIDValueGetElement(value);
	if (element == NULL) {
		return;
	}
	cookie = IOHIDElementGetCookie(element);
	axisID = findAxis(record, hidData, cookie, IOHIDValueGetLength(value));
	if (axisID < record->numAxes) {
		struct HidAxisElement * axis = &hidData->axisElements[axisID];
		int64_t integerValue = IOHIDValueGetIntegerValue(value);
		double timestamp = valueTimestamp(value);

		if (axis->isHatSwitch) {
			handleHatValue(record, axisID, axis, integerValue, timestamp);
		} else {
			takeAxisValue(record, axisID, normaliseAxisValue(axis, integerValue), timestamp);
		}
		return;
	}
	buttonID = findButton(record, hidData, cookie);
	if (buttonID < record->numButtons) {
		takeButtonValue(record, buttonID, IOHIDValueGetIntegerValue(value) != 0, valueTimestamp(value));
	}
}

/* ---- The device's real state, read after every run ---- */

/* The current value of one element, read without a queue; false when it
   cannot be had or the device has not reported it yet (a time stamp of 0). */
static bool readCurrentValue(IOHIDDeviceRef device, IOHIDElementRef element, IOHIDValueRef * value) {
	*value = NULL;
	if (element == NULL || IOHIDDeviceGetValue(device, element, value) != kIOReturnSuccess || *value == NULL) {
		return false;
	}
	return IOHIDValueGetTimeStamp(*value) != 0;
}

/* Brings a record back to its device's real state. The queue behind the
   value callback holds 20 values and drops the newest when full, so a pad
   that reports faster than the run loop is run leaves elements whose newest
   value never came (a stick let go during a stall would read deflected until
   it moved again). Every axis and button element is read without a queue,
   and what differs from the record is taken as a value would be. */
static void syncDeviceState(struct Gamepad_device * record) {
	struct HidDeviceData * hidData = (struct HidDeviceData *) record->privateData;
	IOHIDValueRef value;
	uint32_t index;

	for (index = 0; index < record->numAxes; index++) {
		struct HidAxisElement * axis = &hidData->axisElements[index];
		int64_t integer;

		if (axis->isHatSecondAxis || !readCurrentValue(hidData->deviceRef, axis->element, &value)
			|| IOHIDValueGetLength(value) > MAX_AXIS_VALUE_LENGTH) {
			continue;
		}
		integer = IOHIDValueGetIntegerValue(value);
		if (axis->isHatSwitch) {
			/* Takes only the halves that differ. */
			handleHatValue(record, index, axis, integer, valueTimestamp(value));
		} else {
			float normalised = normaliseAxisValue(axis, integer);

			if (normalised != record->axisStates[index]) {
				takeAxisValue(record, index, normalised, valueTimestamp(value));
			}
		}
	}
	for (index = 0; index < record->numButtons; index++) {
		bool pressed;

		if (!readCurrentValue(hidData->deviceRef, hidData->buttonElements[index], &value)) {
			continue;
		}
		pressed = IOHIDValueGetIntegerValue(value) != 0;
		if (pressed != record->buttonStates[index]) {
			takeButtonValue(record, index, pressed, valueTimestamp(value));
		}
	}
}

/* Every listed record brought back to its device's state; makes no callback. */
static void syncDeviceStates(void) {
	uint32_t index;

	for (index = 0; index < deviceList.count; index++) {
		syncDeviceState(deviceList.devices[index]);
	}
}

/* ---- The state reported right after an attachment ---- */

/* Number of controls of a record: buttons first, then axes. */
static uint64_t controlCount(const struct Gamepad_device * record) {
	return (uint64_t) record->numButtons + record->numAxes;
}

/* True when a control's state differs from what the report has told. */
static bool controlDiffers(const struct Gamepad_device * record, const struct HidDeviceData * hidData,
	uint64_t control) {
	if (control < record->numButtons) {
		return record->buttonStates[control] != hidData->reportedButtons[control];
	}
	control -= record->numButtons;
	return record->axisStates[control] != hidData->reportedAxes[control];
}

/* Tells one differing control: at once, or queued while the host halts
   delivery. The record may be gone once this returns. */
static void reportControl(struct Gamepad_device * record, struct HidDeviceData * hidData, uint64_t control) {
	double timestamp = hidData->latestTimestamp;
	bool halted = Gamepad_deliveryHalted;

	if (control < record->numButtons) {
		uint32_t buttonID = (uint32_t) control;
		bool pressed = record->buttonStates[buttonID];

		hidData->reportedButtons[buttonID] = pressed;
		if (halted) {
			queueButtonChange(record, buttonID, pressed, timestamp);
		} else {
			Gamepad_notifyButton(record, buttonID, pressed, Gamepad_givenTime, &timestamp);
		}
		return;
	}
	uint32_t axisID = (uint32_t) (control - record->numButtons);
	float lastValue = hidData->reportedAxes[axisID];
	float value = record->axisStates[axisID];

	hidData->reportedAxes[axisID] = value;
	if (halted) {
		queueAxisMove(record, axisID, value, lastValue, timestamp);
	} else {
		Gamepad_notifyAxisMove(record, axisID, value, lastValue, Gamepad_givenTime, &timestamp);
	}
}

/* One pass over a device's controls, telling those that differ; false once
   the device has left the list. *told is set when anything was told. */
static bool reportStatePass(uint32_t deviceID, bool * told) {
	uint64_t control;

	for (control = 0;; control++) {
		uint32_t index = findDeviceByID(deviceID);
		struct Gamepad_device * record;
		struct HidDeviceData * hidData;

		if (index == GAMEPAD_DEVICE_NOT_FOUND) {
			return false;
		}
		record = deviceList.devices[index];
		hidData = (struct HidDeviceData *) record->privateData;
		if (control >= controlCount(record)) {
			return true;
		}
		if (controlDiffers(record, hidData, control)) {
			*told = true;
			reportControl(record, hidData, control);
		}
	}
}

/* Right after its attachment: the held state, as ordinary notifications
   carrying the time of the newest value. Input that arrives during these
   callbacks still only changes the state and is told by a further pass;
   then the device counts as announced and its input is queued from here on. */
static void reportStateAfterAttach(uint32_t deviceID) {
	bool told = true;
	uint32_t index;

	while (told) {
		told = false;
		if (!reportStatePass(deviceID, &told)) {
			return;
		}
	}
	index = findDeviceByID(deviceID);
	if (index != GAMEPAD_DEVICE_NOT_FOUND) {
		((struct HidDeviceData *) deviceList.devices[index]->privateData)->announced = true;
	}
}

/* Delivers one queued attachment and the state that goes with it. */
static void deliverAttachment(const struct QueuedEvent * entry) {
	processQueuedEvent(entry);
	if (entry->eventType == EVENT_DEVICE_ATTACHED) {
		reportStateAfterAttach(entry->deviceID);
	}
}

/* ---- HID manager callbacks ---- */

/* Lists a record for a newly matched device and queues its attachment. A
   device that cannot be recorded in full is skipped and gets no value callback. */
static void addMatchedDevice(IOHIDDeviceRef device, uint64_t entryID) {
	struct Gamepad_device * record = createDeviceRecord(device);

	if (record == NULL) {
		return;
	}
	((struct HidDeviceData *) record->privateData)->registryEntryID = entryID;
	if (!Gamepad_appendDevice(&deviceList, record)) {
		freeDeviceRecord(record);
		return;
	}
	if (!queueDeviceEvent(record->deviceID, EVENT_DEVICE_ATTACHED, record)) {
		Gamepad_unlistDevice(&deviceList, deviceList.count - 1);
		freeDeviceRecord(record);
		return;
	}
	IOHIDDeviceRegisterInputValueCallback(device, onDeviceValueChanged, valueContext(record->deviceID));
}

/* A matched device becomes a listed record at once. A pad that declares
   two of the asked usages is reported once per usage, each time as a new
   device object of the same registry entry: only the first counts, and the
   others (and their removals) are ignored while it lives. */
static void onDeviceMatched(void * context, IOReturn result, void * sender, IOHIDDeviceRef device) {
	uint64_t entryID;

	(void) context;
	(void) result;
	(void) sender;
	entryID = registryEntryOf(device);
	if (findDeviceByRef(device) != GAMEPAD_DEVICE_NOT_FOUND ||
	    findDeviceByEntry(entryID) != GAMEPAD_DEVICE_NOT_FOUND) {
		return;
	}
	hidCallbackDepth++;
	addMatchedDevice(device, entryID);
	hidCallbackDepth--;
}

/* Silences the listed record at this position, announces its removal,
   then tears it down, unless a shutdown inside the callback already has. */
static void removeListedDevice(uint32_t index) {
	struct Gamepad_device * record = deviceList.devices[index];

	silenceDevice(record);
	if (Gamepad_removeDevice(&deviceList, record) != GAMEPAD_DEVICE_NOT_FOUND) {
		disposeDevice(record);
	}
}

/* Announces a removal at once. Only the removal of the object a record was
   made of removes it: that of a second object of the same pad, or of a
   device that is not listed, is ignored. */
static void onDeviceRemoved(void * context, IOReturn result, void * sender, IOHIDDeviceRef device) {
	uint32_t index;

	(void) context;
	(void) result;
	(void) sender;
	index = findDeviceByRef(device);
	if (index == GAMEPAD_DEVICE_NOT_FOUND) {
		return;
	}
	hidCallbackDepth++;
	removeListedDevice(index);
	hidCallbackDepth--;
}

/* A matching dictionary for one Generic Desktop usage; null when it cannot be made. */
static CFDictionaryRef createMatchingDictionary(SInt32 usagePage, SInt32 usage) {
	CFNumberRef pageNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &usagePage);
	CFNumberRef usageNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &usage);
	CFDictionaryRef dictionary = NULL;

	if (pageNumber != NULL && usageNumber != NULL) {
		const void * keys[2] = {CFSTR(kIOHIDDeviceUsagePageKey), CFSTR(kIOHIDDeviceUsageKey)};
		const void * values[2] = {pageNumber, usageNumber};

		dictionary = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 2,
			&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
	}
	if (pageNumber != NULL) {
		CFRelease(pageNumber);
	}
	if (usageNumber != NULL) {
		CFRelease(usageNumber);
	}
	return dictionary;
}

/* Asks the manager for joysticks, game pads and multi-axis controllers. */
static void setDeviceMatching(IOHIDManagerRef manager) {
	const void * dictionaries[3];
	CFArrayRef matching = NULL;
	int index;

	dictionaries[0] = createMatchingDictionary(kHIDPage_GenericDesktop, kHIDUsage_GD_Joystick);
	dictionaries[1] = createMatchingDictionary(kHIDPage_GenericDesktop, kHIDUsage_GD_GamePad);
	dictionaries[2] = createMatchingDictionary(kHIDPage_GenericDesktop, kHIDUsage_GD_MultiAxisController);
	if (dictionaries[0] != NULL && dictionaries[1] != NULL && dictionaries[2] != NULL) {
		matching = CFArrayCreate(kCFAllocatorDefault, dictionaries, 3, &kCFTypeArrayCallBacks);
	}
	if (matching != NULL) {
		IOHIDManagerSetDeviceMatchingMultiple(manager, matching);
		CFRelease(matching);
	}
	for (index = 0; index < 3; index++) {
		if (dictionaries[index] != NULL) {
			CFRelease(dictionaries[index]);
		}
	}
}

/* ---- Managers stopped inside their own callbacks ---- */

/* Releases a stopped manager at once, or parks it while a HID callback runs. */
static void retireManager(IOHIDManagerRef manager, struct ParkedManager * slot) {
	if (hidCallbackDepth == 0) {
		CFRelease(manager);
		free(slot);
		return;
	}
	slot->manager = manager;
	slot->next = parkedManagers;
	parkedManagers = slot;
}

/* Releases the parked managers once no HID callback is under way; every
   operation starts with it. */
static void releaseParkedManagers(void) {
	while (parkedManagers != NULL && hidCallbackDepth == 0) {
		struct ParkedManager * slot = parkedManagers;

		parkedManagers = slot->next;
		CFRelease(slot->manager);
		free(slot);
	}
}

/* ---- The library's run-loop mode ---- */

/* Runs the init thread's run loop in the library's mode without waiting,
   until it handles nothing more (bounded): arrivals, removals and values
   come in here, inside the library's own calls. Never from inside a HID
   callback (the system is in the middle of its own work there) nor inside
   another such run, and no further once a callback has left an exception
   for the host: a removal not yet told then waits for the next call. Then
   every record is brought back to its device's state, which values lost
   from a full queue would otherwise leave stale. */
static void runLibraryMode(void) {
	uint32_t handled;

	if (inRunLoop || hidCallbackDepth > 0) {
		return;
	}
	inRunLoop = true;
	for (handled = 0; handled < MAX_SOURCES_PER_RUN && hidManager != NULL && !Gamepad_deliveryHalted; handled++) {
		if (CFRunLoopRunInMode(CFSTR(LIBRARY_RUN_LOOP_MODE), 0, true) != kCFRunLoopRunHandledSource) {
			break;
		}
	}
	inRunLoop = false;
	if (hidManager != NULL) {
		syncDeviceStates();
	}
	releaseParkedManagers();
}

/* ---- Gamepad API operations ------------------------------------------ */

/* Schedules the HID manager on this thread's run loop, in the library's
   mode; without a manager (or the memory to park it later) the backend
   stays stopped. The devices present now arrive at the first
   Gamepad_detectDevices or Gamepad_processEvents. */
void Gamepad_init(void) {
	IOHIDManagerRef manager;
	struct ParkedManager * slot;

	releaseParkedManagers();
	if (hidManager != NULL) {
		return;
	}
	slot = (struct ParkedManager *) calloc(1, sizeof(struct ParkedManager));
	if (slot == NULL) {
		return;
	}
	manager = IOHIDManagerCreate(kCFAllocatorDefault, kIOHIDOptionsTypeNone);
	if (manager == NULL) {
		free(slot);
		return;
	}
	hidManager = manager;
	hidManagerSlot = slot;
	IOHIDManagerOpen(hidManager, kIOHIDOptionsTypeNone);
	hidRunLoop = CFRunLoopGetCurrent();
	IOHIDManagerScheduleWithRunLoop(hidManager, hidRunLoop, CFSTR(LIBRARY_RUN_LOOP_MODE));
	setDeviceMatching(hidManager);
	/* Only after the matching is set: a matching callback already registered
	   when it changes hears of the devices present at start-up twice. */
	IOHIDManagerRegisterDeviceMatchingCallback(hidManager, onDeviceMatched, NULL);
	IOHIDManagerRegisterDeviceRemovalCallback(hidManager, onDeviceRemoved, NULL);
}

/* Stops the manager and frees every record without removal callbacks. The
   backend counts as stopped from the first step, so a drain under way ends and
   every device is disposed of before the manager is released; inside a HID
   callback the release waits for the next operation. */
void Gamepad_shutdown(void) {
	IOHIDManagerRef manager = hidManager;

	releaseParkedManagers();
	if (manager == NULL) {
		return;
	}
	hidManager = NULL;
	IOHIDManagerUnscheduleFromRunLoop(manager, hidRunLoop, CFSTR(LIBRARY_RUN_LOOP_MODE));
	hidRunLoop = NULL;
	IOHIDManagerClose(manager, kIOHIDOptionsTypeNone);
	Gamepad_freeListed(&deviceList, disposeDevice);
	free(deviceList.devices);
	deviceList.devices = NULL;
	retireManager(manager, hidManagerSlot);
	hidManagerSlot = NULL;
}

/* Counts also the devices whose attachment has not been announced yet. */
uint32_t Gamepad_numDevices(void) {
	releaseParkedManagers();
	return deviceList.count;
}

/* The record at a list position, or null past the end. */
struct Gamepad_device * Gamepad_deviceAtIndex(uint32_t index) {
	releaseParkedManagers();
	return Gamepad_listedAt(&deviceList, index);
}

/* Runs the library's mode, then delivers the queued attachments in order,
   each followed by its device's state. A nested call delivers what the
   outer one has not taken yet; a halt keeps the rest queued for the next call. */
void Gamepad_detectDevices(void) {
	releaseParkedManagers();
	if (hidManager == NULL) {
		return;
	}
	runLibraryMode();
	while (deviceEventHead < deviceEventCount && !Gamepad_deliveryHalted) {
		struct QueuedEvent entry = deviceEventQueue[deviceEventHead];

		deviceEventHead++;
		deliverAttachment(&entry);
	}
	compactQueue(deviceEventQueue, &deviceEventCount, &deviceEventHead);
}

/* Runs the library's mode, then delivers the queued button and axis events
   in order, freeing each payload after its callback; a nested call returns
   at once, a halt keeps the rest. */
void Gamepad_processEvents(void) {
	releaseParkedManagers();
	if (hidManager == NULL || inProcessEvents) {
		return;
	}
	inProcessEvents = true;
	runLibraryMode();
	while (inputEventHead < inputEventCount && !Gamepad_deliveryHalted) {
		struct QueuedEvent entry = inputEventQueue[inputEventHead];

		inputEventHead++;
		processQueuedEvent(&entry);
		free(entry.eventData);
	}
	compactQueue(inputEventQueue, &inputEventCount, &inputEventHead);
	inProcessEvents = false;
}

/* ---- Description of the controls ----------------------------------------- */

static const struct HidDeviceData * describedData(const struct Gamepad_device * device) {
	return (const struct HidDeviceData *) device->privateData;
}

int32_t Gamepad_describeBackend(void) {
	return GAMEPAD_BACKEND_IOKIT_HID;
}

/* The HID manager does not tell the transport; the mapping GUIDs of HID pads say USB. */
int32_t Gamepad_describeBus(const struct Gamepad_device * device) {
	(void) device;
	return 3;
}

int32_t Gamepad_describeVersion(const struct Gamepad_device * device) {
	return describedData(device)->version;
}

int32_t Gamepad_describeButton(const struct Gamepad_device * device, uint32_t buttonID) {
	return describedData(device)->buttonCodes[buttonID];
}

int32_t Gamepad_describeAxis(const struct Gamepad_device * device, uint32_t axisID) {
	return describedData(device)->axisElements[axisID].code;
}
