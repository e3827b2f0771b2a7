/*
 * The Linux backend: game controllers read from the kernel's evdev nodes
 * /dev/input/event<N>, through the seam in evdev_seam.h.
 *
 * Which nodes count. A node is a game controller when it is not a motion
 * sensor, shows no sign of a pointing device (BTN_TOUCH, styluses, pen or
 * finger tools: BTN_DIGI..BTN_TOOL_QUADTAP; INPUT_PROP_DIRECT or
 * INPUT_PROP_POINTER), and either
 *   - reports a joystick or game pad key: a code in BTN_JOYSTICK..BTN_THUMBR
 *     (0x120..0x13e), BTN_DPAD_UP..BTN_DPAD_RIGHT or BTN_TRIGGER_HAPPY1..40;
 *   - or reports an absolute axis (ABS_X..ABS_RESERVED; pedals, handbrakes)
 *     and neither keyboard keys (KEY_ESC..0xff) nor mouse buttons
 *     (BTN_LEFT..BTN_TASK).
 * A motion sensor is a node with INPUT_PROP_ACCELEROMETER, or a node without
 * any key of a Wii Remote (Bluetooth, 057e:0306 or 057e:0330): its driver
 * gives each sensor of the remote a node of axes alone without that property
 * (the accelerometer and the Motion Plus gyroscope on ABS_RX..ABS_RZ, the IR
 * camera's four points on the hat codes), axes that never rest, while
 * everything a player presses or stands on comes on nodes with keys (the
 * remote's own buttons, the Nunchuk, the Classic Controller, the Balance
 * Board). Capability sets alone cannot tell these sensor nodes from pedals
 * on ABS_RX..ABS_RZ, so the identity does.
 * Keyboards, mice, touchpads, touch screens, tablets with their button pads
 * and the sensor nodes of controllers are therefore skipped.
 *
 * Layout. Buttons are the EV_KEY codes the node reports from BTN_MISC (0x100)
 * to KEY_MAX, in increasing code order, followed by the keyboard codes
 * KEY_ESC..0xff it reports, also in code order (a pad's d-pad or home button
 * may arrive as keyboard codes; a keyboard itself is no controller). Axes are
 * the EV_ABS codes it reports from ABS_X to ABS_RESERVED, in increasing code
 * order; the multi-touch codes from ABS_MT_SLOT on are slot-multiplexed and
 * are not axes. A hat code ABS_HAT0X..ABS_HAT3Y whose range is -1..1 is a
 * digital hat and gives the sign of the value: -1, 0 or 1 (y grows
 * downwards, as the kernel reports it); with any other range (analog
 * triggers use these codes, from 0 up) it is a plain axis. Every other axis
 * maps its reported minimum to -1 and maximum to 1, clamped to [-1, 1]; an
 * axis whose minimum is not below its maximum stays at 0.
 *
 * Detection. An inotify watch on /dev/input, made at init, is read inside
 * Gamepad_detectDevices; whenever it reports anything (a node created,
 * deleted or given new permissions, or a queue overflow) the whole directory
 * is scanned again. A watch that ends because /dev/input went away is put
 * back as soon as the directory is there again, and a scan follows. After a
 * queue overflow the watch itself is checked by adding it again (the kernel
 * answers a live watch with its own descriptor): the overflow may have
 * swallowed the IN_IGNORED of a watch that is gone. Without a watch every
 * detection scans. A scan removes records whose node is gone or whose
 * descriptor answers no more, then adds the new controller nodes in
 * increasing node number (the kernel numbers event nodes below 1024; higher
 * numbers are ignored). A node found not to be a controller, or not to be
 * open to this process (EACCES, EPERM), is remembered and not opened again
 * until the watch tells of a change to it (created, deleted, attributes
 * changed) or loses track (an overflow, a lost watch): closing a keyboard's
 * node can take the kernel tens of milliseconds. A node that cannot be opened
 * for another reason is tried again at the next scan.
 *
 * State at attach (the order Gamepad.h sets). A new record starts at rest
 * and is announced so; right after its attach notification its state is
 * read as after dropped events (below) and the differences are reported,
 * with the monotonic clock's time.
 *
 * Polling. Every record keeps a small buffer of events read from its node.
 * Gamepad_processEvents first asks the kernel once, with poll(2) over every
 * listed node, which nodes have anything to read or an error, so that an
 * idle call costs one system call whatever the number of controllers. It
 * reads only those nodes, the records that still hold buffered events or
 * owe a state query, and records made since the last check; when the check
 * itself fails, every node is read. It drains each node it reads, up to a
 * read that leaves room in the buffer (the kernel's queue was empty then;
 * what comes later is for the next call), and reports changes in event
 * order with the events' own timestamps (seconds of the monotonic clock,
 * which every node is switched to at attach). After SYN_DROPPED the
 * events up to the next SYN_REPORT are discarded, then everything else
 * pending is read and discarded too (to EAGAIN: it is older than the state
 * about to be read, and reading the key state makes the kernel drop this
 * reader's queued key events anyway); the full state is read again and the
 * differences are reported with that SYN_REPORT's timestamp; reading then
 * goes on with the events that came after the query. A read error other
 * than EAGAIN (or EINTR, which is retried) removes the device inside the
 * call, with its removal notification.
 *
 * Halted delivery (Gamepad_deliveryHalted). Nothing is taken out of the
 * buffer or the kernel while the flag is set: the events not yet reported
 * stay in the buffer, a resynchronisation (or the report of the state at
 * attach) stays due and starts again with a new read of the state, and a
 * detection scan that stopped is made again at the next detection.
 *
 * Callbacks may call any operation. The list is in increasing deviceID
 * order, and identifiers are never reused, so after every callback a loop
 * finds its record again by identifier (gone: the loop goes on with the next
 * higher identifier). A record whose removal is being announced stays listed
 * during its callback and is flagged, so that it is not removed twice. A
 * scan whose callback made a newer scan (a detection, or a shutdown and
 * init) stops: its listing of the folder is older than the records now.
 */
#include <linux/input.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <time.h>

#include "Gamepad.h"
#include "Gamepad_describe.h"
#include "Gamepad_devices.h"
#include "Gamepad_notify.h"
#include "Gamepad_private.h"
#include "Gamepad_linux_private.h"
#include "Gamepad_rumble.h"
#include "evdev_seam.h"

#define INPUT_DIRECTORY "/dev/input"
#define MAX_EVENT_NODES 1024
#define NAME_BUFFER_SIZE 256
#define BITS_PER_LONG (sizeof(unsigned long) * 8)
#define BIT_LONGS(count) (((count) + BITS_PER_LONG - 1) / BITS_PER_LONG)
#define WATCH_MASK (IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM)
#define VENDOR_NINTENDO 0x057e
#define PRODUCT_WII_REMOTE 0x0306
#define PRODUCT_WII_REMOTE_PLUS 0x0330

/* What a node says it can report, as kernel bitmaps, and who it says it is. */
struct NodeCapabilities {
	unsigned long keyBits[BIT_LONGS(KEY_CNT)];
	unsigned long absBits[BIT_LONGS(ABS_CNT)];
	unsigned long propBits[BIT_LONGS(INPUT_PROP_CNT)];
	unsigned long ffBits[BIT_LONGS(FF_CNT)];
	struct input_id id;                         /* all 0 when not reported */
};

static bool inited = false;
/* On the heap, grown by one for each new controller. */
static struct Gamepad_deviceList deviceList = {NULL, 0, NULL};
static bool inProcessEvents = false;
static int inotifyFd = -1;
static bool watching = false;   /* the watch on /dev/input is in place */
static int watchDescriptor = -1;
static bool scanNeeded = false;
/* Counts the scans, so that a scan whose callback made another one (a
   detection, or a shutdown and init) stops there: the other one read the
   folder later, and this one's listing may lack nodes that have records now. */
static unsigned int scanCount = 0;
/* Nodes found not to be controllers or not open to this process, by node
   number; only kept while the watch would tell of a change to them. */
static unsigned long passedOver[BIT_LONGS(MAX_EVENT_NODES)];
/* The readiness check's descriptors, one per listed record in list order;
   a node number is below MAX_EVENT_NODES, so a record per node fits. */
static struct pollfd readiness[MAX_EVENT_NODES];
/* Records whose rumble this backend ends itself (rumbleTimed). */
static uint32_t numTimedRumbles = 0;

static double monotonicNow(void);

/* ---- Bits, values and names ------------------------------------------- */

/* Kernel bitmaps are arrays of longs, so bits are tested by long, not by byte. */
static bool testBit(const unsigned long * bits, unsigned int bit) {
	return ((bits[bit / BITS_PER_LONG] >> (bit % BITS_PER_LONG)) & 1) != 0;
}

/* Marks a bit in a bitmap of longs. */
static void setBit(unsigned long * bits, unsigned int bit) {
	bits[bit / BITS_PER_LONG] |= 1ul << (bit % BITS_PER_LONG);
}

/* Clears a bit in a bitmap of longs. */
static void clearBit(unsigned long * bits, unsigned int bit) {
	bits[bit / BITS_PER_LONG] &= ~(1ul << (bit % BITS_PER_LONG));
}

/* True when any code in [first, last] is set. */
static bool anyBit(const unsigned long * bits, unsigned int first, unsigned int last) {
	unsigned int bit;

	for (bit = first; bit <= last; bit++) {
		if (testBit(bits, bit)) {
			return true;
		}
	}
	return false;
}

/* Seconds of an event's own timestamp. */
static double eventTime(const struct input_event * event) {
	return (double) event->input_event_sec + (double) event->input_event_usec * 1e-6;
}

/* True for a digital hat axis, which reports a direction rather than a
   position: a hat code with the range -1..1. Analog triggers also use hat
   codes, with a range from 0 up. */
static bool isHatAxis(unsigned int code, const struct input_absinfo * info) {
	return code >= ABS_HAT0X && code <= ABS_HAT3Y && info->minimum == -1 && info->maximum == 1;
}

/* Maps [minimum, maximum] onto [-1, 1] in double precision, so that no range
   can overflow or divide by zero. */
static float normaliseAxis(int32_t value, int32_t minimum, int32_t maximum) {
	double result;

	if (minimum >= maximum) {
		return 0.0f;
	}
	result = ((double) value - (double) minimum) * 2.0 / ((double) maximum - (double) minimum)
		- 1.0;
	if (result < -1.0) {
		result = -1.0;
	} else if (result > 1.0) {
		result = 1.0;
	}
	return (float) result;
}

/* The value of axis axisID for a raw kernel value. */
static float axisValue(const struct EvdevDeviceData * data, unsigned int axisID, int32_t value) {
	if (data->axisIsHat[axisID]) {
		return value < 0 ? -1.0f : (value > 0 ? 1.0f : 0.0f);
	}
	return normaliseAxis(value, data->axisMinimum[axisID], data->axisMaximum[axisID]);
}

/* Reads one capability bitmap; a failed query leaves it empty. */
static void queryBits(int fd, unsigned long request, unsigned long * bits, size_t size) {
	memset(bits, 0, size);
	if (evdev_ioctl(fd, request, bits) < 0) {
		memset(bits, 0, size);
	}
}

/* Copies the device's name, or "[Unknown]" when it has none; null when out of memory. */
static char * copyDeviceName(int fd) {
	char name[NAME_BUFFER_SIZE];
	const char * source = "[Unknown]";
	char * copy;
	size_t length;

	memset(name, 0, sizeof(name));
	/* The kernel does not terminate a truncated name, so the last byte stays 0. */
	if (evdev_ioctl(fd, EVIOCGNAME(sizeof(name) - 1), name) >= 0 && name[0] != '\0') {
		source = name;
	}
	length = strlen(source);
	copy = (char *) malloc(length + 1);
	if (copy != NULL) {
		memcpy(copy, source, length + 1);
	}
	return copy;
}

/* ---- Classification ---------------------------------------------------- */

/* Reads the key, axis, force-feedback and property bitmaps and the
   identity; a type the node lacks stays empty. */
static void readCapabilities(int fd, struct NodeCapabilities * caps) {
	unsigned long typeBits[BIT_LONGS(EV_CNT)];

	memset(caps, 0, sizeof(*caps));
	if (evdev_ioctl(fd, EVIOCGID, &caps->id) < 0) {
		memset(&caps->id, 0, sizeof(caps->id));
	}
	queryBits(fd, EVIOCGBIT(0, sizeof(typeBits)), typeBits, sizeof(typeBits));
	if (testBit(typeBits, EV_KEY)) {
		queryBits(fd, EVIOCGBIT(EV_KEY, sizeof(caps->keyBits)), caps->keyBits,
			sizeof(caps->keyBits));
	}
	if (testBit(typeBits, EV_ABS)) {
		queryBits(fd, EVIOCGBIT(EV_ABS, sizeof(caps->absBits)), caps->absBits,
			sizeof(caps->absBits));
	}
	if (testBit(typeBits, EV_FF)) {
		queryBits(fd, EVIOCGBIT(EV_FF, sizeof(caps->ffBits)), caps->ffBits,
			sizeof(caps->ffBits));
	}
	queryBits(fd, EVIOCGPROP(sizeof(caps->propBits)), caps->propBits, sizeof(caps->propBits));
}

/* Signs of a pointing device that no joystick key outweighs: touch, pen and
   finger tools and styluses (the whole BTN_DIGI range), and the properties
   of touch screens, touchpads and tablets. A tablet's button pad has keys
   like a pad's, and BTN_STYLUS. */
static bool isPointer(const struct NodeCapabilities * caps) {
	return anyBit(caps->keyBits, BTN_DIGI, BTN_TOOL_QUADTAP) ||
	       testBit(caps->propBits, INPUT_PROP_DIRECT) ||
	       testBit(caps->propBits, INPUT_PROP_POINTER);
}

/* The keys of joysticks and game pads. */
static bool hasJoystickKeys(const struct NodeCapabilities * caps) {
	return anyBit(caps->keyBits, BTN_JOYSTICK, BTN_THUMBR) ||
	       anyBit(caps->keyBits, BTN_DPAD_UP, BTN_DPAD_RIGHT) ||
	       anyBit(caps->keyBits, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40);
}

/* A motion sensor's node: marked so by the kernel, or a node without keys
   of a Wii Remote, whose driver marks none of its sensor nodes. */
static bool isMotionSensor(const struct NodeCapabilities * caps) {
	return testBit(caps->propBits, INPUT_PROP_ACCELEROMETER) ||
	       (caps->id.bustype == BUS_BLUETOOTH && caps->id.vendor == VENDOR_NINTENDO &&
		(caps->id.product == PRODUCT_WII_REMOTE || caps->id.product == PRODUCT_WII_REMOTE_PLUS) &&
		!anyBit(caps->keyBits, 0, KEY_MAX));
}

/* The classification described at the top of this file. */
static bool isGameController(const struct NodeCapabilities * caps) {
	if (isMotionSensor(caps) || isPointer(caps)) {
		return false;
	}
	if (hasJoystickKeys(caps)) {
		return true;
	}
	/* Pedals, handbrakes and other devices of axes alone, unless they also
	   have keyboard keys or mouse buttons. */
	return anyBit(caps->absBits, ABS_X, NUM_AXIS_CODES - 1) &&
	       !anyBit(caps->keyBits, KEY_ESC, BTN_MISC - 1) &&
	       !anyBit(caps->keyBits, BTN_LEFT, BTN_TASK);
}

/* ---- Rumble ------------------------------------------------------------- */

/* The longest replay length the kernel takes, in milliseconds; a longer
   rumble is uploaded without one and ended by this backend. */
#define MAX_REPLAY_LENGTH 65535u

/* Writes one EV_FF event: value 1 plays the effect once, 0 stops it. */
static bool writeEffectEvent(int fd, int16_t effectID, int32_t value) {
	struct input_event event;
	ssize_t written;

	memset(&event, 0, sizeof(event));
	event.type = EV_FF;
	event.code = (uint16_t) effectID;
	event.value = value;
	do {
		written = evdev_write(fd, &event, sizeof(event));
	} while (written < 0 && errno == EINTR);
	return written == (ssize_t) sizeof(event);
}

/* No longer one of the rumbles this backend ends. */
static void untimeRumble(struct EvdevDeviceData * data) {
	if (data->rumbleTimed) {
		data->rumbleTimed = false;
		numTimedRumbles--;
	}
}

/* Stops the effect and erases it from the device, which frees its slot;
   the kernel would erase it at close, but a node kept open must not hold it. */
static void eraseRumble(struct EvdevDeviceData * data) {
	untimeRumble(data);
	if (data->effectID < 0) {
		return;
	}
	writeEffectEvent(data->fd, data->effectID, 0);
	evdev_ioctl(data->fd, EVIOCRMFF, (void *) (intptr_t) data->effectID);
	data->effectID = -1;
}

/* Uploads the rumble (a new effect, or over the one uploaded) and plays it.
   A failure erases what was there: nothing runs then. */
static bool startRumble(struct EvdevDeviceData * data, uint16_t strong, uint16_t weak,
	uint32_t durationMillis) {
	struct ff_effect effect;

	memset(&effect, 0, sizeof(effect));
	effect.type = FF_RUMBLE;
	effect.id = data->effectID;
	effect.u.rumble.strong_magnitude = strong;
	effect.u.rumble.weak_magnitude = weak;
	effect.replay.length = (uint16_t) (durationMillis <= MAX_REPLAY_LENGTH ? durationMillis : 0);
	if (evdev_ioctl(data->fd, EVIOCSFF, &effect) < 0) {
		eraseRumble(data);
		return false;
	}
	data->effectID = effect.id;
	if (!writeEffectEvent(data->fd, data->effectID, 1)) {
		eraseRumble(data);
		return false;
	}
	/* Every rumble is also ended here at its time, for the drivers that
	   leave the replay length to others (a user-space device) and for the
	   rumbles too long for one. */
	if (!data->rumbleTimed) {
		data->rumbleTimed = true;
		numTimedRumbles++;
	}
	data->rumbleEnd = monotonicNow() + (double) durationMillis / 1000.0;
	return true;
}

/* Ends every rumble whose time is up; only called while one runs. */
__attribute__((noinline)) static void stopExpiredRumbles(void) {
	double now = monotonicNow();
	uint32_t position;

	for (position = 0; position < deviceList.count && numTimedRumbles > 0; position++) {
		struct EvdevDeviceData * data =
			(struct EvdevDeviceData *) deviceList.devices[position]->privateData;

		if (data->rumbleTimed && now >= data->rumbleEnd) {
			eraseRumble(data);
		}
	}
}

/* ---- Records ----------------------------------------------------------- */

/* Closes the node and frees a record with everything it owns; any part may be missing. */
static void freeDevice(struct Gamepad_device * device) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;

	if (data != NULL) {
		if (data->fd >= 0) {
			eraseRumble(data);
			evdev_close(data->fd);
		}
		free(data);
	}
	free((void *) device->description);
	free(device->axisStates);
	free(device->buttonStates);
	free(device);
}

/* Gives the codes in [first, last] that the node reports the next button numbers. */
static uint32_t numberButtons(struct EvdevDeviceData * data, const unsigned long * keyBits,
	unsigned int first, unsigned int last, uint32_t numButtons) {
	unsigned int code;

	for (code = first; code <= last; code++) {
		if (testBit(keyBits, code)) {
			data->buttonIndex[code] = (int16_t) numButtons;
			data->buttonCodes[numButtons] = (uint16_t) code;
			numButtons++;
		}
	}
	return numButtons;
}

/* Numbers the buttons from the key bitmap: the BTN_* range and everything
   above it first, then the keyboard codes below BTN_MISC that a pad reports
   (some drivers give a d-pad or a home button keyboard codes). */
static uint32_t layoutButtons(struct EvdevDeviceData * data, const unsigned long * keyBits) {
	uint32_t numButtons;

	memset(data->buttonIndex, 0xff, sizeof(data->buttonIndex));
	numButtons = numberButtons(data, keyBits, BTN_MISC, KEY_MAX, 0);
	return numberButtons(data, keyBits, KEY_ESC, BTN_MISC - 1, numButtons);
}

/* Numbers the axes from the axis bitmap and reads each one's range. */
static uint32_t layoutAxes(struct EvdevDeviceData * data, const unsigned long * absBits) {
	struct input_absinfo info;
	uint32_t numAxes = 0;
	unsigned int code;

	for (code = 0; code < NUM_AXIS_CODES; code++) {
		data->axisIndex[code] = -1;
		if (testBit(absBits, code)) {
			memset(&info, 0, sizeof(info));
			evdev_ioctl(data->fd, EVIOCGABS(code), &info);
			data->axisIndex[code] = (int8_t) numAxes;
			data->axisCodes[numAxes] = (uint8_t) code;
			data->axisMinimum[numAxes] = info.minimum;
			data->axisMaximum[numAxes] = info.maximum;
			data->axisIsHat[numAxes] = isHatAxis(code, &info);
			numAxes++;
		}
	}
	return numAxes;
}

/* The node's bus, vendor, product and version numbers; 0 when it reports none. */
static void takeIdentity(struct Gamepad_device * device, const struct input_id * id) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;

	device->vendorID = id->vendor;
	device->productID = id->product;
	data->bus = id->bustype;
	data->version = id->version;
}

/* Builds the record of a controller node around its open descriptor, which
   it then owns; null when out of memory (the descriptor is closed). */
static struct Gamepad_device * makeDevice(int fd, unsigned int nodeNumber,
	const struct NodeCapabilities * caps, bool writable) {
	struct Gamepad_device * device;
	struct EvdevDeviceData * data;
	uint32_t numButtons, numAxes;

	device = (struct Gamepad_device *) calloc(1, sizeof(*device));
	data = (struct EvdevDeviceData *) calloc(1, sizeof(*data));
	if (device == NULL || data == NULL) {
		evdev_close(fd);
		free(device);
		free(data);
		return NULL;
	}
	data->fd = fd;
	data->nodeNumber = nodeNumber;
	data->mayHaveInput = true;
	data->effectID = -1;
	device->privateData = data;
	numButtons = layoutButtons(data, caps->keyBits);
	numAxes = layoutAxes(data, caps->absBits);
	device->description = copyDeviceName(fd);
	/* At least one entry each, so that an empty array is never mistaken for a failure. */
	device->buttonStates = (bool *) calloc(numButtons > 0 ? numButtons : 1, sizeof(bool));
	device->axisStates = (float *) calloc(numAxes > 0 ? numAxes : 1, sizeof(float));
	if (device->description == NULL || device->buttonStates == NULL ||
	    device->axisStates == NULL) {
		freeDevice(device);
		return NULL;
	}
	device->numButtons = numButtons;
	device->numAxes = numAxes;
	/* FF_RUMBLE, on a node open for writing. */
	data->canRumble = writable && testBit(caps->ffBits, FF_RUMBLE);
	takeIdentity(device, &caps->id);
	return device;
}

/* Remembers a node that is no controller or not open to this process, while
   the watch would tell of a change to it. */
static void passOver(unsigned int nodeNumber) {
	if (watching) {
		setBit(passedOver, nodeNumber);
	}
}

/* Opens a node and builds its record when it is a controller; null for other
   nodes, nodes that cannot be opened, or when out of memory (then
   *outOfMemory is set). Nodes that are no controllers, and nodes this
   process may not open, are passed over until they change. */
static struct Gamepad_device * openDevice(unsigned int nodeNumber, bool * outOfMemory) {
	struct NodeCapabilities caps;
	struct Gamepad_device * device;
	char path[64];
	int clockID = CLOCK_MONOTONIC;
	bool writable = true;
	int fd;

	*outOfMemory = false;
	snprintf(path, sizeof(path), INPUT_DIRECTORY "/event%u", nodeNumber);
	/* For writing where permitted, as rumble needs; a node the user may
	   only read is read all the same, without rumble. */
	fd = evdev_open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		writable = false;
		fd = evdev_open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	}
	if (fd < 0) {
		if (errno == EACCES || errno == EPERM) {
			passOver(nodeNumber);
		}
		return NULL;
	}
	/* Event times from the monotonic clock, so that wall-clock changes do not
	   disturb their differences; the default clock stays if this fails. */
	evdev_ioctl(fd, EVIOCSCLOCKID, &clockID);
	readCapabilities(fd, &caps);
	if (!isGameController(&caps)) {
		evdev_close(fd);
		passOver(nodeNumber);
		return NULL;
	}
	device = makeDevice(fd, nodeNumber, &caps, writable);
	if (device == NULL) {
		*outOfMemory = true;
		return NULL;
	}
	/* The record starts at rest; the state held now is reported right after
	   the attach, from a query made then. */
	((struct EvdevDeviceData *) device->privateData)->syncState = SYNC_QUERY_DUE;
	return device;
}

/* ---- The device list --------------------------------------------------- */

/* Appends a finished record to the list; false when the list cannot grow. */
static bool listDevice(struct Gamepad_device * device) {
	if (!Gamepad_appendDevice(&deviceList, device)) {
		return false;
	}
	device->deviceID = Gamepad_newDeviceID();
	return true;
}

/* Whether a record is still listed after a callback: it may have been
   removed, or the backend shut down. */
static bool isListed(uint32_t deviceID) {
	return Gamepad_findDevice(&deviceList, deviceID) != GAMEPAD_DEVICE_NOT_FOUND;
}

/* isListed, looking first at the position where the record last was: after
   most callbacks it is still there, and identifiers are never reused. */
static bool isListedAt(uint32_t position, uint32_t deviceID) {
	return (position < deviceList.count && deviceList.devices[position]->deviceID == deviceID) || isListed(deviceID);
}

/* The listed record that reads this node, or null. */
static struct Gamepad_device * findNodeRecord(unsigned int nodeNumber) {
	uint32_t position;

	for (position = 0; position < deviceList.count; position++) {
		if (((struct EvdevDeviceData *) deviceList.devices[position]->privateData)->nodeNumber ==
		    nodeNumber) {
			return deviceList.devices[position];
		}
	}
	return NULL;
}

/* Announces a removal once, then unlists and frees the record, found again by
   identifier after the callback (a shutdown inside it has freed it already). */
static void removeDevice(struct Gamepad_device * device) {
	eraseRumble((struct EvdevDeviceData *) device->privateData);
	if (Gamepad_removeDevice(&deviceList, device) != GAMEPAD_DEVICE_NOT_FOUND) {
		freeDevice(device);
	}
}

/* ---- Polling ----------------------------------------------------------- */

/* Refills the event buffer from the node; false when nothing is pending. A
   read error other than EAGAIN means the node is gone: the device is removed. */
static bool fillReadBuffer(struct Gamepad_device * device) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;
	ssize_t count;

	for (;;) {
		count = evdev_read(data->fd, data->readBuffer, sizeof(data->readBuffer));
		if (count < 0 && errno == EINTR) {
			continue;
		}
		if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
			removeDevice(device);
			return false;
		}
		if (count < (ssize_t) sizeof(struct input_event)) {
			return false;
		}
		data->readPosition = 0;
		data->readCount = (unsigned int) ((size_t) count / sizeof(struct input_event));
		return true;
	}
}

/* Follows SYN_DROPPED and the SYN_REPORT that ends the drop; true when the
   event belongs to a broken report and is to be discarded. */
static bool followSync(struct EvdevDeviceData * data, const struct input_event * event) {
	if (event->type == EV_SYN && event->code == SYN_DROPPED) {
		data->syncState = SYNC_DROPPING;
		return true;
	}
	if (data->syncState != SYNC_DROPPING) {
		return false;
	}
	if (event->type == EV_SYN && event->code == SYN_REPORT) {
		data->syncState = SYNC_QUERY_DUE;
		data->resyncTimestamp = eventTime(event);
	}
	return true;
}

/* An event's time in seconds, worked out once per packet: the kernel gives
   every event of a packet the same time. */
static double packetTime(struct EvdevDeviceData * data, const struct input_event * event) {
	if (event->input_event_sec != data->timeOfLastEvent.tv_sec ||
	    event->input_event_usec != data->timeOfLastEvent.tv_usec) {
		data->timeOfLastEvent.tv_sec = event->input_event_sec;
		data->timeOfLastEvent.tv_usec = event->input_event_usec;
		data->secondsOfLastEvent = eventTime(event);
	}
	return data->secondsOfLastEvent;
}

/* Applies one kernel event. The record may be gone when this returns, if a callback removed it. */
static void handleEvent(struct Gamepad_device * device, const struct input_event * event) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;
	int index;

	if (followSync(data, event)) {
		return;
	}
	if (event->type == EV_KEY && event->code <= KEY_MAX) {
		index = data->buttonIndex[event->code];
		/* Value 2 is the kernel's autorepeat of a held key, not a change. */
		if (index >= 0 && event->value != 2) {
			double timestamp = packetTime(data, event);

			Gamepad_takeButton(device, (uint32_t) index, event->value != 0, Gamepad_givenTime, &timestamp);
		}
	} else if (event->type == EV_ABS && event->code < NUM_AXIS_CODES) {
		index = data->axisIndex[event->code];
		if (index >= 0) {
			double timestamp = packetTime(data, event);

			Gamepad_takeAxis(device, (uint32_t) index, axisValue(data, (uint32_t) index, event->value),
				Gamepad_givenTime, &timestamp);
		}
	}
}

/* Reports the buttons whose queried state differs from the record's; false
   when a halt, the record's removal or a resynchronisation started from a
   callback (run is no longer the record's latest) stopped it: the queried
   state is then older than the record's. */
static bool resyncButtons(struct Gamepad_device * device, unsigned int run) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;
	unsigned long keyState[BIT_LONGS(KEY_CNT)];
	uint32_t deviceID = device->deviceID;
	uint32_t index;
	bool pressed;

	if (evdev_ioctl(data->fd, EVIOCGKEY(sizeof(keyState)), keyState) < 0) {
		return true;
	}
	for (index = 0; index < device->numButtons; index++) {
		pressed = testBit(keyState, data->buttonCodes[index]);
		if (pressed == device->buttonStates[index]) {
			continue;
		}
		if (Gamepad_deliveryHalted) {
			return false;
		}
		Gamepad_takeButton(device, index, pressed, Gamepad_givenTime, &data->resyncTimestamp);
		if (!isListed(deviceID) || data->resyncRuns != run) {
			return false;
		}
	}
	return true;
}

/* Reports the axes whose queried value differs from the record's; false
   when a halt, the record's removal or a newer resynchronisation stopped it,
   as for the buttons. */
static bool resyncAxes(struct Gamepad_device * device, unsigned int run) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;
	struct input_absinfo info;
	uint32_t deviceID = device->deviceID;
	uint32_t index;
	float value;

	for (index = 0; index < device->numAxes; index++) {
		memset(&info, 0, sizeof(info));
		if (evdev_ioctl(data->fd, EVIOCGABS(data->axisCodes[index]), &info) < 0) {
			continue;
		}
		value = axisValue(data, index, info.value);
		if (value == device->axisStates[index]) {
			continue;
		}
		if (Gamepad_deliveryHalted) {
			return false;
		}
		Gamepad_takeAxis(device, index, value, Gamepad_givenTime, &data->resyncTimestamp);
		if (!isListed(deviceID) || data->resyncRuns != run) {
			return false;
		}
	}
	return true;
}

/* Throws away what the buffer and the kernel hold for this reader: all of it
   is older than the state about to be queried. A failed read removes the
   device, with its notification. */
static void discardPendingEvents(struct Gamepad_device * device) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;

	data->readPosition = data->readCount;
	while (fillReadBuffer(device)) {
		data->readPosition = data->readCount;
	}
}

/* Reads the full state again after dropped events and reports every
   difference: the node is drained first, so that nothing older than the
   state is applied after it, and reading goes on with what comes after the
   query. False when a halt or the record's removal stopped it, leaving it
   due (it starts again with a new drain and query), or when a callback's
   processEvents resynchronised the record meanwhile: that one went on from
   a newer state, and this one's query is stale. */
static bool resynchronise(struct Gamepad_device * device) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;
	uint32_t deviceID = device->deviceID;
	unsigned int run;

	if (Gamepad_deliveryHalted) {
		return false;
	}
	run = ++data->resyncRuns;
	discardPendingEvents(device);
	if (!isListed(deviceID) || !resyncButtons(device, run) || !resyncAxes(device, run)) {
		return false;
	}
	data->syncState = SYNC_IN_STEP;
	return true;
}

/* Asks the kernel once which listed nodes have input or an error, and
   marks the records; when the check fails, every record may have input. */
static void checkReadiness(void) {
	nfds_t count = deviceList.count < MAX_EVENT_NODES ? deviceList.count : MAX_EVENT_NODES;
	nfds_t index;
	int result;

	for (index = 0; index < count; index++) {
		readiness[index].fd = ((struct EvdevDeviceData *) deviceList.devices[index]->privateData)->fd;
		readiness[index].events = POLLIN;
		readiness[index].revents = 0;
	}
	result = count > 0 ? evdev_poll(readiness, count, 0) : 0;
	for (index = 0; index < count; index++) {
		((struct EvdevDeviceData *) deviceList.devices[index]->privateData)->mayHaveInput =
			result < 0 || readiness[index].revents != 0;
	}
}

/* Whether a poll of the record can find anything: input or an error on its
   node, buffered events, or a state query it owes. */
static bool needsPoll(const struct EvdevDeviceData * data) {
	return data->mayHaveInput || data->readPosition < data->readCount ||
		data->syncState == SYNC_QUERY_DUE;
}

/* Reports everything one device has pending, buffered events first, until
   its node has nothing more, delivery halts or the record leaves the list.
   `position` is where the record is listed when the poll starts. */
static void pollDevice(struct Gamepad_device * device, uint32_t position) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;
	uint32_t deviceID = device->deviceID;
	struct input_event event;
	/* A read of this call that left room in the buffer found the kernel's
	   queue empty: what came after it is for the next readiness check, and
	   the read that would only answer EAGAIN is saved. */
	bool emptied = false;

	for (;;) {
		if (data->syncState == SYNC_QUERY_DUE) {
			if (!resynchronise(device)) {
				return;
			}
			emptied = false;
		}
		if (Gamepad_deliveryHalted) {
			return;
		}
		if (data->readPosition == data->readCount) {
			if (emptied || !fillReadBuffer(device)) {
				return;
			}
			emptied = data->readCount < READ_BUFFER_EVENTS;
		}
		event = data->readBuffer[data->readPosition++];
		handleEvent(device, &event);
		if (!isListedAt(position, deviceID)) {
			return;
		}
	}
}

/* ---- Detection --------------------------------------------------------- */

/* Whether the descriptor still reaches a device: the kernel answers ENODEV
   once it is unplugged. */
static bool isDeviceAlive(const struct Gamepad_device * device) {
	int version;

	return evdev_ioctl(((struct EvdevDeviceData *) device->privateData)->fd, EVIOCGVERSION,
		&version) >= 0;
}

/* Seam visitor: marks one present node. */
static void markNode(unsigned int number, void * context) {
	if (number < MAX_EVENT_NODES) {
		setBit((unsigned long *) context, number);
	}
}

/* Removes the records whose node is gone; false when a halt stopped it.
   Ends when a callback made a newer scan (run is not the latest). */
static bool removeDepartedDevices(const unsigned long * present, unsigned int run) {
	struct Gamepad_device * device;
	struct EvdevDeviceData * data;
	uint32_t position = 0;
	uint32_t deviceID;

	while (inited && run == scanCount && position < deviceList.count) {
		device = deviceList.devices[position];
		data = (struct EvdevDeviceData *) device->privateData;
		deviceID = device->deviceID;
		if (!Gamepad_isRemoving(&deviceList, deviceID) &&
		    !(testBit(present, data->nodeNumber) && isDeviceAlive(device))) {
			if (Gamepad_deliveryHalted) {
				return false;
			}
			removeDevice(device);
		}
		position = Gamepad_positionAfter(&deviceList, deviceID);
	}
	return true;
}

/* Seconds of the monotonic clock, which event times also come from. */
static double monotonicNow(void) {
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

/* Right after an attach: the held state, unless a callback has reported it
   already, removed the record or halted delivery (then the next
   processEvents reports it before any event of the device). */
static void reportInitialState(uint32_t deviceID) {
	uint32_t position = Gamepad_findDevice(&deviceList, deviceID);
	struct EvdevDeviceData * data;

	if (position == GAMEPAD_DEVICE_NOT_FOUND) {
		return;
	}
	data = (struct EvdevDeviceData *) deviceList.devices[position]->privateData;
	if (data->syncState == SYNC_QUERY_DUE && !Gamepad_isRemoving(&deviceList, deviceID)) {
		data->resyncTimestamp = monotonicNow();
		resynchronise(deviceList.devices[position]);
	}
}

/* Opens, lists and announces a node when it is a controller; false when it
   must be tried again at the next detection (out of memory). */
static bool attachNode(unsigned int number) {
	struct Gamepad_device * device;
	uint32_t deviceID;
	bool outOfMemory;

	device = openDevice(number, &outOfMemory);
	if (device == NULL) {
		return !outOfMemory;
	}
	if (!listDevice(device)) {
		freeDevice(device);
		return false;
	}
	deviceID = device->deviceID;
	Gamepad_notifyDeviceAttach(device);
	reportInitialState(deviceID);
	return true;
}

/* Adds the present controller nodes that have no record, by node number;
   false when a halt stopped it. Ends when a callback made a newer scan, as
   the removals do. */
static bool addNewDevices(const unsigned long * present, unsigned int run) {
	struct Gamepad_device * device;
	unsigned int number;

	for (number = 0; inited && run == scanCount && number < MAX_EVENT_NODES; number++) {
		if (!testBit(present, number)) {
			continue;
		}
		device = findNodeRecord(number);
		if (device != NULL) {
			/* A record whose removal is being announced (this scan runs inside
			   its removal callback) still holds the node, which may already be
			   a new device: the watch's news are used up, so look again at the
			   next detection. */
			if (Gamepad_isRemoving(&deviceList, device->deviceID)) {
				scanNeeded = true;
			}
			continue;
		}
		if (testBit(passedOver, number)) {
			continue;
		}
		if (Gamepad_deliveryHalted) {
			return false;
		}
		if (!attachNode(number)) {
			scanNeeded = true;
		}
	}
	return true;
}

/* Brings the list up to date with /dev/input: removals first, then new
   controllers. A halt leaves the rest to the next detection. */
static void scanNodes(void) {
	unsigned long present[BIT_LONGS(MAX_EVENT_NODES)];
	unsigned int run = ++scanCount;

	memset(present, 0, sizeof(present));
	/* Without a watch nothing would tell of a change to a node passed over. */
	if (!watching) {
		memset(passedOver, 0, sizeof(passedOver));
	}
	evdev_listEventNodes(markNode, present);
	if (!removeDepartedDevices(present, run) || !addNewDevices(present, run)) {
		scanNeeded = true;
	}
}

/* Puts the watch on /dev/input, or finds it in place (the kernel answers a
   live watch with its descriptor); false when the folder cannot be watched. */
static bool addWatch(void) {
	watchDescriptor = evdev_inotifyAddWatch(inotifyFd, INPUT_DIRECTORY, WATCH_MASK);
	return watchDescriptor >= 0;
}

/* The node number of a record's name "event<N>"; false for other names. */
static bool parseNodeName(const char * name, size_t length, unsigned int * number) {
	unsigned int value = 0;
	size_t index;

	if (length < 6 || strncmp(name, "event", 5) != 0) {
		return false;
	}
	for (index = 5; index < length && name[index] != '\0'; index++) {
		if (name[index] < '0' || name[index] > '9' || value >= MAX_EVENT_NODES) {
			return false;
		}
		value = value * 10 + (unsigned int) (name[index] - '0');
	}
	*number = value;
	return index > 5 && value < MAX_EVENT_NODES;
}

/* Looks through inotify records just read: a record naming a node makes it
   worth a look again; IN_IGNORED of the watch says it is gone (its folder
   went away); after IN_Q_OVERFLOW nothing is known of what changed. True
   when the queue overflowed. */
static bool readWatchRecords(const char * buffer, size_t count) {
	const struct inotify_event * record;
	size_t offset = 0;
	unsigned int number;
	bool overflowed = false;

	while (offset + sizeof(struct inotify_event) <= count) {
		record = (const struct inotify_event *) (buffer + offset);
		if ((record->mask & IN_Q_OVERFLOW) != 0) {
			overflowed = true;
		} else if ((record->mask & IN_IGNORED) != 0 && record->wd == watchDescriptor) {
			watching = false;
		} else if (record->len > 0 && parseNodeName(record->name, record->len, &number)) {
			clearBit(passedOver, number);
		}
		offset += sizeof(struct inotify_event) + record->len;
	}
	return overflowed;
}

/* Empties the inotify descriptor; true when it reported anything or failed
   (then detection falls back to scanning every time). */
static bool drainInotify(void) {
	/* Aligned as inotify records require. */
	char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
	bool reported = false;
	bool overflowed = false;
	ssize_t count;

	for (;;) {
		count = evdev_read(inotifyFd, buffer, sizeof(buffer));
		if (count > 0) {
			overflowed = readWatchRecords(buffer, (size_t) count) || overflowed;
			reported = true;
			continue;
		}
		if (count < 0 && errno == EINTR) {
			continue;
		}
		if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			if (overflowed) {
				/* The overflow may have dropped the IN_IGNORED of a watch that is
				   gone, and any news of the nodes. */
				memset(passedOver, 0, sizeof(passedOver));
				watching = watching && addWatch();
			}
			return reported;
		}
		evdev_close(inotifyFd);
		inotifyFd = -1;
		watching = false;
		watchDescriptor = -1;
		return true;
	}
}

/* True when a scan is due from what the watch says: any news, no inotify at
   all, or a lost watch. A lost watch is put back before the scan, so that
   nothing created meanwhile is missed; until it can be, every detection
   scans. */
static bool watchReportsChange(void) {
	bool changed;

	if (inotifyFd < 0) {
		return true;
	}
	changed = drainInotify();
	if (inotifyFd >= 0 && !watching) {
		/* Whatever happened while nothing watched went unheard. */
		memset(passedOver, 0, sizeof(passedOver));
		watching = addWatch();
		changed = true;
	}
	return changed;
}

/* ---- Gamepad API operations ------------------------------------------ */

extern "C" {

/* Starts the backend: the inotify watch first, then a first detection that
   announces the controllers already plugged in. */
void Gamepad_init(void) {
	if (inited) {
		return;
	}
	inited = true;
	scanNeeded = true;
	memset(passedOver, 0, sizeof(passedOver));
	/* The watch comes first, so that a node created during the first scan is not missed. */
	inotifyFd = evdev_inotifyInit(IN_NONBLOCK | IN_CLOEXEC);
	watching = inotifyFd >= 0 && addWatch();
	if (inotifyFd >= 0 && !watching) {
		evdev_close(inotifyFd);
		inotifyFd = -1;
	}
	Gamepad_detectDevices();
}

/* Closes every node and the watch and frees every record without removal callbacks. */
void Gamepad_shutdown(void) {
	if (!inited) {
		return;
	}
	Gamepad_freeListed(&deviceList, freeDevice);
	free(deviceList.devices);
	deviceList.devices = NULL;
	if (inotifyFd >= 0) {
		evdev_close(inotifyFd);
		inotifyFd = -1;
	}
	watching = false;
	watchDescriptor = -1;
	scanNeeded = false;
	inited = false;
}

/* The number of listed controllers. */
uint32_t Gamepad_numDevices(void) {
	return deviceList.count;
}

/* The record at a list position, or null past the end. */
struct Gamepad_device * Gamepad_deviceAtIndex(uint32_t index) {
	return Gamepad_listedAt(&deviceList, index);
}

/* Scans /dev/input when the watch reported a change (always without a
   watch), announcing removals and attachments. */
void Gamepad_detectDevices(void) {
	if (!inited) {
		return;
	}
	if (numTimedRumbles > 0) {
		stopExpiredRumbles();
	}
	if (watchReportsChange()) {
		scanNeeded = true;
	}
	if (!scanNeeded) {
		return;
	}
	scanNeeded = false;
	scanNodes();
}

/* Reports what every listed controller sent since the last call, in
   identifier order; removes controllers whose node has gone. */
void Gamepad_processEvents(void) {
	struct Gamepad_device * device;
	struct EvdevDeviceData * data;
	uint32_t position = 0;
	uint32_t deviceID;

	if (!inited || inProcessEvents) {
		return;
	}
	if (numTimedRumbles > 0) {
		stopExpiredRumbles();
	}
	inProcessEvents = true;
	checkReadiness();
	while (inited && !Gamepad_deliveryHalted && position < deviceList.count) {
		device = deviceList.devices[position];
		deviceID = device->deviceID;
		data = (struct EvdevDeviceData *) device->privateData;
		if (!needsPoll(data) || Gamepad_isRemoving(&deviceList, deviceID)) {
			/* No callback was made, so the list is as it was. */
			position++;
			continue;
		}
		pollDevice(device, position);
		position = Gamepad_positionAfter(&deviceList, deviceID);
	}
	inProcessEvents = false;
}

/* ---- Description of the controls ----------------------------------------- */

static const struct EvdevDeviceData * describedData(const struct Gamepad_device * device) {
	return (const struct EvdevDeviceData *) device->privateData;
}

int32_t Gamepad_describeBackend(void) {
	return GAMEPAD_BACKEND_EVDEV;
}

int32_t Gamepad_describeBus(const struct Gamepad_device * device) {
	return describedData(device)->bus;
}

int32_t Gamepad_describeVersion(const struct Gamepad_device * device) {
	return describedData(device)->version;
}

int32_t Gamepad_describeButton(const struct Gamepad_device * device, uint32_t buttonID) {
	return describedData(device)->buttonCodes[buttonID];
}

/* A hat read as a direction is marked: its values are -1, 0 and 1 only. */
int32_t Gamepad_describeAxis(const struct Gamepad_device * device, uint32_t axisID) {
	const struct EvdevDeviceData * data = describedData(device);

	return data->axisCodes[axisID] | (data->axisIsHat[axisID] ? GAMEPAD_CODE_HAT : 0);
}

/* ---- Rumble operations ------------------------------------------------- */

bool Gamepad_canRumble(const struct Gamepad_device * device) {
	const struct EvdevDeviceData * data = describedData(device);

	return data->canRumble && !Gamepad_isRemoving(&deviceList, device->deviceID);
}

/* The low-frequency motor is the strong one, the high-frequency the weak one. */
bool Gamepad_rumble(struct Gamepad_device * device, uint16_t low, uint16_t high,
	uint32_t durationMillis) {
	struct EvdevDeviceData * data = (struct EvdevDeviceData *) device->privateData;

	if (!data->canRumble || Gamepad_isRemoving(&deviceList, device->deviceID)) {
		return false;
	}
	if (durationMillis == 0 || (low == 0 && high == 0)) {
		eraseRumble(data);
		return true;
	}
	return startRumble(data, low, high, durationMillis);
}

}
