/*
 * Runs inside the test VM as root: makes virtual input devices through
 * /dev/uinput and /dev/uhid and sends their events, on command from the JVM
 * over a Unix socket. One client at a time; the devices a client made are
 * destroyed when it disconnects, so every test starts from the same kernel.
 *
 * usage: virtual-devices SOCKET GROUP
 * GROUP is the group that a granted node is given (mode 0660), as udev does
 * for group input; a node made "locked" stays root's alone (mode 0600) until
 * granted. The same commands are also served on TCP port DEVICE_PORT of the
 * loopback interface, for clients without Unix sockets (Windows programs
 * under wine); clients of both are served one at a time.
 *
 * One command per line, one reply per command: "ok [result]" or "error why".
 *   hello
 *   uinput NAME VENDOR PRODUCT [BUS] -> ok SLOT   (a device being described; BUS_USB
 *                                                unless BUS is given)
 *   key SLOT CODE...                  key bits
 *   rel SLOT CODE...                  relative axis bits
 *   prop SLOT PROP...                 property bits
 *   abs SLOT CODE MIN MAX VALUE       an absolute axis with its range and value
 *   ff SLOT EFFECTS                   the device offers FF_RUMBLE with EFFECTS
 *                                     effect slots; the maker serves its
 *                                     uploads and erases (the kernel waits
 *                                     for an answer) and logs them with
 *                                     the plays and stops it is sent
 *   fflog SLOT                       -> ok ENTRY;ENTRY;... (then forgotten):
 *                                     "upload ID STRONG WEAK LENGTH",
 *                                     "play ID", "stop ID", "erase ID"
 *   identity SLOT BUS VERSION NAME   the bus type, version and name of a device
 *                                     being described (as given to uinput, and
 *                                     version 0, unless set); NAME is the rest
 *                                     of the line, spaces and all
 *   create SLOT [locked|readonly]    -> ok NODE (readonly: GROUP may read only)
 *   uhid NAME                        -> ok SLOT NODE (the HID pad below), once
 *                                     its driver is bound: its reports are
 *                                     taken from then on
 *   send SLOT TYPE CODE VALUE...      events, then SYN_REPORT
 *   report SLOT HEXBYTES              one HID input report
 *   burst SLOT KEY PRESS RELEASE ABS COUNT
 *                                     COUNT packets written at once: packet
 *                                     PRESS presses KEY, RELEASE releases it,
 *                                     every other packet p sets ABS to p + 1
 *   grant SLOT                        the node becomes readable by GROUP
 *   destroy SLOT
 *   vanish                            /dev/input and every node in it are
 *                                     deleted; the kernel makes the folder
 *                                     again with the next node
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <linux/input.h>
#include <linux/netlink.h>
#include <linux/uhid.h>
#include <linux/uinput.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#define MAX_SLOTS 64
#define DEVICE_PORT 7031
#define MAX_TOKENS 64
#define LINE_SIZE 4096
#define NODE_SIZE 64
#define NODE_WAIT_STEPS 2000 /* of 5 ms: the kernel builds a HID node in a worker */
#define BIND_WAIT_MS 10000
#define UEVENT_SIZE 8192
#define FF_LOG_SIZE 2048

enum SlotKind { SLOT_FREE, SLOT_UINPUT, SLOT_UHID };

struct Slot {
	enum SlotKind kind;
	int fd;
	int created;
	char name[UINPUT_MAX_NAME_SIZE];
	unsigned int vendor, product, bus, version;
	char node[NODE_SIZE];
	int ffEffects;              /* 0: no force feedback */
	char ffLog[FF_LOG_SIZE];    /* what force feedback happened, ';'-separated */
};

static struct Slot slots[MAX_SLOTS];
static gid_t grantGroup;

/*
 * A typical USB pad: 12 buttons, an 8-way hat with a null state, and four
 * 8-bit axes (X, Y, Z, Rz). Report (no report ID): 2 bytes of buttons (12
 * bits and padding), 1 byte hat (4 bits and padding), X, Y, Z, Rz.
 */
static const unsigned char padDescriptor[] = {
	0x05, 0x01,       /* Usage Page (Generic Desktop) */
	0x09, 0x05,       /* Usage (Game Pad) */
	0xa1, 0x01,       /* Collection (Application) */
	0x05, 0x09,       /*   Usage Page (Button) */
	0x19, 0x01,       /*   Usage Minimum (1) */
	0x29, 0x0c,       /*   Usage Maximum (12) */
	0x15, 0x00,       /*   Logical Minimum (0) */
	0x25, 0x01,       /*   Logical Maximum (1) */
	0x75, 0x01,       /*   Report Size (1) */
	0x95, 0x0c,       /*   Report Count (12) */
	0x81, 0x02,       /*   Input (Data, Variable, Absolute) */
	0x75, 0x04,       /*   Report Size (4) */
	0x95, 0x01,       /*   Report Count (1) */
	0x81, 0x03,       /*   Input (Constant): padding */
	0x05, 0x01,       /*   Usage Page (Generic Desktop) */
	0x09, 0x39,       /*   Usage (Hat Switch) */
	0x15, 0x00,       /*   Logical Minimum (0) */
	0x25, 0x07,       /*   Logical Maximum (7) */
	0x35, 0x00,       /*   Physical Minimum (0) */
	0x46, 0x3b, 0x01, /*   Physical Maximum (315) */
	0x65, 0x14,       /*   Unit (degrees) */
	0x75, 0x04,       /*   Report Size (4) */
	0x95, 0x01,       /*   Report Count (1) */
	0x81, 0x42,       /*   Input (Data, Variable, Absolute, Null State) */
	0x65, 0x00,       /*   Unit (none) */
	0x75, 0x04,       /*   Report Size (4) */
	0x95, 0x01,       /*   Report Count (1) */
	0x81, 0x03,       /*   Input (Constant): padding */
	0x09, 0x30,       /*   Usage (X) */
	0x09, 0x31,       /*   Usage (Y) */
	0x09, 0x32,       /*   Usage (Z) */
	0x09, 0x35,       /*   Usage (Rz) */
	0x15, 0x00,       /*   Logical Minimum (0) */
	0x26, 0xff, 0x00, /*   Logical Maximum (255) */
	0x35, 0x00,       /*   Physical Minimum (0) */
	0x46, 0xff, 0x00, /*   Physical Maximum (255) */
	0x75, 0x08,       /*   Report Size (8) */
	0x95, 0x04,       /*   Report Count (4) */
	0x81, 0x02,       /*   Input (Data, Variable, Absolute) */
	0xc0              /* End Collection */
};

/* Writes one reply line to the client. */
static void reply(int client, const char * text) {
	size_t length = strlen(text);
	ssize_t written;

	while (length > 0) {
		written = write(client, text, length);
		if (written <= 0) {
			return;
		}
		text += written;
		length -= (size_t) written;
	}
}

/* Replies "error" with the failed step and errno's text. */
static void replyError(int client, const char * what) {
	char line[256];

	snprintf(line, sizeof(line), "error %s: %s\n", what, strerror(errno));
	reply(client, line);
}

/* Parses a number in any C base; the whole token must be a number. */
static int parseNumber(const char * token, long * value) {
	char * end;

	errno = 0;
	*value = strtol(token, &end, 0);
	return token[0] != '\0' && *end == '\0' && errno == 0;
}

/* The slot a token names, or null when it names none in use. */
static struct Slot * slotOf(const char * token) {
	long index;

	if (!parseNumber(token, &index) || index < 0 || index >= MAX_SLOTS || slots[index].kind == SLOT_FREE) {
		return NULL;
	}
	return &slots[index];
}

/* A free slot's index, or -1. */
static int freeSlot(void) {
	int index;

	for (index = 0; index < MAX_SLOTS; index++) {
		if (slots[index].kind == SLOT_FREE) {
			return index;
		}
	}
	return -1;
}

/* Writes a whole buffer to a device file; 0 on success. */
static int writeAll(int fd, const void * buffer, size_t size) {
	ssize_t written = write(fd, buffer, size);

	if (written < 0) {
		return -1;
	}
	if ((size_t) written != size) {
		errno = EIO;
		return -1;
	}
	return 0;
}

/* Finds /dev/input/eventN of the input device whose name is NAME; 0 when found. */
static int findNodeByName(const char * name, char * node) {
	char path[300], found[UINPUT_MAX_NAME_SIZE + 2];
	struct dirent * entry;
	DIR * directory;
	FILE * file;
	int result = -1;

	directory = opendir("/sys/class/input");
	if (directory == NULL) {
		return -1;
	}
	while (result != 0 && (entry = readdir(directory)) != NULL) {
		if (strncmp(entry->d_name, "event", 5) != 0) {
			continue;
		}
		snprintf(path, sizeof(path), "/sys/class/input/%s/device/name", entry->d_name);
		file = fopen(path, "r");
		if (file == NULL) {
			continue;
		}
		if (fgets(found, sizeof(found), file) != NULL) {
			found[strcspn(found, "\n")] = '\0';
			if (strcmp(found, name) == 0) {
				snprintf(node, NODE_SIZE, "/dev/input/%.40s", entry->d_name);
				result = 0;
			}
		}
		fclose(file);
	}
	closedir(directory);
	return result;
}

/* Waits, boundedly, until the node of NAME exists in /dev/input; 0 when it does. */
static int waitForNode(const char * name, char * node) {
	struct timespec step = {0, 5000000};
	struct stat info;
	int attempt;

	for (attempt = 0; attempt < NODE_WAIT_STEPS; attempt++) {
		if (findNodeByName(name, node) == 0 && stat(node, &info) == 0) {
			return 0;
		}
		nanosleep(&step, NULL);
	}
	errno = ETIMEDOUT;
	return -1;
}

/* A socket that receives the kernel's device events (uevents); -1 on failure. */
static int openDeviceEvents(void) {
	struct sockaddr_nl address;
	int events, size = 1 << 20;

	events = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
	if (events < 0) {
		return -1;
	}
	/* Room for every event of a creation, whatever else happens meanwhile. */
	setsockopt(events, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size));
	memset(&address, 0, sizeof(address));
	address.nl_family = AF_NETLINK;
	address.nl_groups = 1; /* the kernel's own events, not udev's */
	if (bind(events, (struct sockaddr *) &address, sizeof(address)) != 0) {
		close(events);
		return -1;
	}
	return events;
}

/* Whether one device event, NUL-separated fields, tells that the HID device NAME was bound to its driver. */
static int isHidBind(const char * message, size_t length, const char * name) {
	const char * field;
	int bound = 0, hid = 0, named = 0;

	for (field = message; field < message + length; field += strlen(field) + 1) {
		if (strcmp(field, "ACTION=bind") == 0) {
			bound = 1;
		} else if (strcmp(field, "SUBSYSTEM=hid") == 0) {
			hid = 1;
		} else if (strncmp(field, "HID_NAME=", 9) == 0 && strcmp(field + 9, name) == 0) {
			named = 1;
		}
	}
	return bound && hid && named;
}

static long millisecondsNow(void) {
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return (long) now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/*
 * Waits, boundedly, until the HID device NAME is bound to its driver; 0 when
 * it is. Its input node appears while the driver's probe still runs, and
 * until the probe returns the HID core drops every report while uhid still
 * answers the write with success: a report sent once the node exists can be
 * lost when the kernel's worker is slow. The bind event comes after the probe.
 */
static int waitForHidBind(int events, const char * name) {
	char message[UEVENT_SIZE];
	struct pollfd ready;
	long deadline = millisecondsNow() + BIND_WAIT_MS, left;
	ssize_t count;

	for (;;) {
		while ((count = recv(events, message, sizeof(message) - 1, 0)) > 0) {
			message[count] = '\0';
			if (isHidBind(message, (size_t) count, name)) {
				return 0;
			}
		}
		/* ENOBUFS: events were lost, perhaps the one awaited. */
		if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
			return -1;
		}
		left = deadline - millisecondsNow();
		if (left <= 0) {
			errno = ETIMEDOUT;
			return -1;
		}
		ready.fd = events;
		ready.events = POLLIN;
		if (poll(&ready, 1, (int) left) < 0 && errno != EINTR) {
			return -1;
		}
	}
}

/* Gives a node the access udev gives input nodes: group GROUP, mode 0660. */
static int grantNode(const char * node) {
	if (chown(node, 0, grantGroup) != 0) {
		return -1;
	}
	return chmod(node, 0660);
}

/* Leaves a node to root alone, whatever the kernel made it. */
static int lockNode(const char * node) {
	if (chown(node, 0, 0) != 0) {
		return -1;
	}
	return chmod(node, 0600);
}

/* Lets GROUP read a node but not write it (mode 0640). */
static int grantReadOnly(const char * node) {
	if (chown(node, 0, grantGroup) != 0) {
		return -1;
	}
	return chmod(node, 0640);
}

enum NodeAccess { ACCESS_GRANTED, ACCESS_LOCKED, ACCESS_READ_ONLY };

/* Sets the node's access after creation. */
static int settleNode(const char * node, enum NodeAccess access) {
	return access == ACCESS_LOCKED ? lockNode(node)
		: access == ACCESS_READ_ONLY ? grantReadOnly(node) : grantNode(node);
}

/* Empties /dev/uhid's queue of start, open and close news, which nobody needs. */
static void drainUhid(struct Slot * slot) {
	struct uhid_event event;

	while (read(slot->fd, &event, sizeof(event)) > 0) {
	}
}

/* Destroys a slot's device, if made, and frees the slot. */
static void destroySlot(struct Slot * slot) {
	struct uhid_event event;

	if (slot->kind == SLOT_UINPUT && slot->created) {
		ioctl(slot->fd, UI_DEV_DESTROY);
	} else if (slot->kind == SLOT_UHID) {
		memset(&event, 0, sizeof(event));
		event.type = UHID_DESTROY;
		writeAll(slot->fd, &event, sizeof(event));
	}
	close(slot->fd);
	memset(slot, 0, sizeof(*slot));
	slot->kind = SLOT_FREE;
}

/* uinput NAME VENDOR PRODUCT [BUS] */
static void commandUinput(int client, char ** tokens, int count) {
	char line[64];
	long vendor, product, bus = BUS_USB;
	int index;

	if ((count != 4 && count != 5) || !parseNumber(tokens[2], &vendor) || !parseNumber(tokens[3], &product) ||
	    (count == 5 && !parseNumber(tokens[4], &bus))) {
		reply(client, "error usage: uinput NAME VENDOR PRODUCT [BUS]\n");
		return;
	}
	index = freeSlot();
	if (index < 0) {
		reply(client, "error no free slot\n");
		return;
	}
	/* Read-write: a device with force feedback is sent requests to answer. */
	slots[index].fd = open("/dev/uinput", O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (slots[index].fd < 0) {
		replyError(client, "open /dev/uinput");
		return;
	}
	slots[index].kind = SLOT_UINPUT;
	snprintf(slots[index].name, sizeof(slots[index].name), "%s", tokens[1]);
	slots[index].vendor = (unsigned int) vendor;
	slots[index].product = (unsigned int) product;
	slots[index].bus = (unsigned int) bus;
	snprintf(line, sizeof(line), "ok %d\n", index);
	reply(client, line);
}

/* key/rel/prop SLOT CODE...: one event type's bits, each code set by REQUEST. */
static void commandBits(int client, char ** tokens, int count, int type, unsigned long request) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");
	long code;
	int index;

	if (slot == NULL || slot->kind != SLOT_UINPUT || slot->created || count < 3) {
		reply(client, "error usage: key|rel|prop SLOT CODE...\n");
		return;
	}
	if (type >= 0 && ioctl(slot->fd, UI_SET_EVBIT, type) < 0) {
		replyError(client, "UI_SET_EVBIT");
		return;
	}
	for (index = 2; index < count; index++) {
		if (!parseNumber(tokens[index], &code) || ioctl(slot->fd, request, code) < 0) {
			replyError(client, tokens[index]);
			return;
		}
	}
	reply(client, "ok\n");
}

/* abs SLOT CODE MIN MAX VALUE */
static void commandAbs(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");
	struct uinput_abs_setup setup;
	long code, minimum, maximum, value;

	if (slot == NULL || slot->kind != SLOT_UINPUT || slot->created || count != 6 ||
	    !parseNumber(tokens[2], &code) || !parseNumber(tokens[3], &minimum) ||
	    !parseNumber(tokens[4], &maximum) || !parseNumber(tokens[5], &value)) {
		reply(client, "error usage: abs SLOT CODE MIN MAX VALUE\n");
		return;
	}
	memset(&setup, 0, sizeof(setup));
	setup.code = (__u16) code;
	setup.absinfo.minimum = (__s32) minimum;
	setup.absinfo.maximum = (__s32) maximum;
	setup.absinfo.value = (__s32) value;
	if (ioctl(slot->fd, UI_SET_EVBIT, EV_ABS) < 0 || ioctl(slot->fd, UI_SET_ABSBIT, code) < 0 ||
	    ioctl(slot->fd, UI_ABS_SETUP, &setup) < 0) {
		replyError(client, "UI_ABS_SETUP");
		return;
	}
	reply(client, "ok\n");
}

/* create SLOT [locked] */
static void commandCreate(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");
	struct uinput_setup setup;
	char line[NODE_SIZE + 8];
	enum NodeAccess access = ACCESS_GRANTED;

	if (count == 3 && strcmp(tokens[2], "locked") == 0) {
		access = ACCESS_LOCKED;
	} else if (count == 3 && strcmp(tokens[2], "readonly") == 0) {
		access = ACCESS_READ_ONLY;
	} else if (count != 2) {
		slot = NULL;
	}
	if (slot == NULL || slot->kind != SLOT_UINPUT || slot->created) {
		reply(client, "error usage: create SLOT [locked|readonly]\n");
		return;
	}
	memset(&setup, 0, sizeof(setup));
	setup.ff_effects_max = (__u32) slot->ffEffects;
	setup.id.bustype = (__u16) slot->bus;
	setup.id.version = (__u16) slot->version;
	setup.id.vendor = (__u16) slot->vendor;
	setup.id.product = (__u16) slot->product;
	snprintf(setup.name, sizeof(setup.name), "%s", slot->name);
	if (ioctl(slot->fd, UI_DEV_SETUP, &setup) < 0 || ioctl(slot->fd, UI_DEV_CREATE) < 0) {
		replyError(client, "UI_DEV_CREATE");
		return;
	}
	slot->created = 1;
	if (waitForNode(slot->name, slot->node) != 0 || settleNode(slot->node, access) != 0) {
		replyError(client, "node");
		return;
	}
	snprintf(line, sizeof(line), "ok %s\n", slot->node);
	reply(client, line);
}

/* uhid NAME */
static void commandUhid(int client, char ** tokens, int count) {
	struct uhid_event event;
	char line[NODE_SIZE + 16];
	struct Slot * slot;
	int index, events;

	index = freeSlot();
	if (count != 2 || index < 0) {
		reply(client, "error usage: uhid NAME\n");
		return;
	}
	slot = &slots[index];
	/* Listening before the creation, so that its bind event cannot pass unseen. */
	events = openDeviceEvents();
	if (events < 0) {
		replyError(client, "uevent socket");
		return;
	}
	slot->fd = open("/dev/uhid", O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (slot->fd < 0) {
		replyError(client, "open /dev/uhid");
		close(events);
		return;
	}
	slot->kind = SLOT_UHID;
	snprintf(slot->name, sizeof(slot->name), "%s", tokens[1]);
	memset(&event, 0, sizeof(event));
	event.type = UHID_CREATE2;
	snprintf((char *) event.u.create2.name, sizeof(event.u.create2.name), "%s", slot->name);
	event.u.create2.rd_size = sizeof(padDescriptor);
	event.u.create2.bus = BUS_USB;
	event.u.create2.vendor = 0x1209;
	event.u.create2.product = 0x5a17;
	memcpy(event.u.create2.rd_data, padDescriptor, sizeof(padDescriptor));
	if (writeAll(slot->fd, &event, sizeof(event)) != 0) {
		replyError(client, "UHID_CREATE2");
		destroySlot(slot);
		close(events);
		return;
	}
	if (waitForHidBind(events, slot->name) != 0) {
		replyError(client, "HID driver bind");
		close(events);
		return;
	}
	close(events);
	if (waitForNode(slot->name, slot->node) != 0 || grantNode(slot->node) != 0) {
		replyError(client, "node");
		return;
	}
	drainUhid(slot);
	snprintf(line, sizeof(line), "ok %d %s\n", index, slot->node);
	reply(client, line);
}

/* Writes one input event to a uinput device; 0 on success. */
static int writeEvent(int fd, int type, int code, int value) {
	struct input_event event;

	memset(&event, 0, sizeof(event));
	event.type = (__u16) type;
	event.code = (__u16) code;
	event.value = value;
	return writeAll(fd, &event, sizeof(event));
}

/* send SLOT TYPE CODE VALUE... */
static void commandSend(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");
	long type, code, value;
	int index;

	if (slot == NULL || slot->kind != SLOT_UINPUT || !slot->created || count < 5 || (count - 2) % 3 != 0) {
		reply(client, "error usage: send SLOT TYPE CODE VALUE...\n");
		return;
	}
	for (index = 2; index < count; index += 3) {
		if (!parseNumber(tokens[index], &type) || !parseNumber(tokens[index + 1], &code) ||
		    !parseNumber(tokens[index + 2], &value) || writeEvent(slot->fd, (int) type, (int) code, (int) value) != 0) {
			replyError(client, "event");
			return;
		}
	}
	if (writeEvent(slot->fd, EV_SYN, SYN_REPORT, 0) != 0) {
		replyError(client, "SYN_REPORT");
		return;
	}
	reply(client, "ok\n");
}

/* The value of one hexadecimal digit, or -1. */
static int hexDigit(char digit) {
	if (digit >= '0' && digit <= '9') {
		return digit - '0';
	}
	if (digit >= 'a' && digit <= 'f') {
		return digit - 'a' + 10;
	}
	if (digit >= 'A' && digit <= 'F') {
		return digit - 'A' + 10;
	}
	return -1;
}

/* report SLOT HEXBYTES */
static void commandReport(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");
	struct uhid_event event;
	size_t length, index;
	int high, low;

	if (slot == NULL || slot->kind != SLOT_UHID || count != 3 || (length = strlen(tokens[2])) % 2 != 0 ||
	    length / 2 > UHID_DATA_MAX) {
		reply(client, "error usage: report SLOT HEXBYTES\n");
		return;
	}
	memset(&event, 0, sizeof(event));
	event.type = UHID_INPUT2;
	event.u.input2.size = (__u16) (length / 2);
	for (index = 0; index < length / 2; index++) {
		high = hexDigit(tokens[2][2 * index]);
		low = hexDigit(tokens[2][2 * index + 1]);
		if (high < 0 || low < 0) {
			reply(client, "error not hexadecimal\n");
			return;
		}
		event.u.input2.data[index] = (__u8) (high * 16 + low);
	}
	drainUhid(slot);
	if (writeAll(slot->fd, &event, sizeof(event)) != 0) {
		replyError(client, "UHID_INPUT2");
		return;
	}
	reply(client, "ok\n");
}

/* burst SLOT KEY PRESS RELEASE ABS COUNT: written without a pause, so that a reader that is not reading overflows. */
static void commandBurst(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");
	long key, press, release, abs, packets, packet;
	int failed = 0;

	if (slot == NULL || slot->kind != SLOT_UINPUT || !slot->created || count != 7 ||
	    !parseNumber(tokens[2], &key) || !parseNumber(tokens[3], &press) || !parseNumber(tokens[4], &release) ||
	    !parseNumber(tokens[5], &abs) || !parseNumber(tokens[6], &packets)) {
		reply(client, "error usage: burst SLOT KEY PRESS RELEASE ABS COUNT\n");
		return;
	}
	for (packet = 0; packet < packets && !failed; packet++) {
		if (packet == press || packet == release) {
			failed = writeEvent(slot->fd, EV_KEY, (int) key, packet == press);
		} else {
			failed = writeEvent(slot->fd, EV_ABS, (int) abs, (int) packet + 1);
		}
		failed = failed || writeEvent(slot->fd, EV_SYN, SYN_REPORT, 0);
	}
	if (failed) {
		replyError(client, "burst");
		return;
	}
	reply(client, "ok\n");
}

/* grant SLOT */
static void commandGrant(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");

	if (slot == NULL || slot->node[0] == '\0' || count != 2) {
		reply(client, "error usage: grant SLOT\n");
		return;
	}
	if (grantNode(slot->node) != 0) {
		replyError(client, "grant");
		return;
	}
	reply(client, "ok\n");
}

/* destroy SLOT */
static void commandDestroy(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");

	if (slot == NULL || count != 2) {
		reply(client, "error usage: destroy SLOT\n");
		return;
	}
	destroySlot(slot);
	reply(client, "ok\n");
}

/* Deletes every node in /dev/input, then the folder itself. */
static int removeInputFolder(void) {
	char path[300];
	struct dirent * entry;
	DIR * directory;

	directory = opendir("/dev/input");
	if (directory == NULL) {
		return -1;
	}
	while ((entry = readdir(directory)) != NULL) {
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
			snprintf(path, sizeof(path), "/dev/input/%s", entry->d_name);
			unlink(path);
		}
	}
	closedir(directory);
	return rmdir("/dev/input");
}

/* vanish: as when /dev/input is made anew; the devices themselves stay. */
static void commandVanish(int client, int count) {
	if (count != 1) {
		reply(client, "error usage: vanish\n");
		return;
	}
	if (removeInputFolder() != 0) {
		replyError(client, "removing /dev/input");
		return;
	}
	reply(client, "ok\n");
}

/* identity SLOT BUS VERSION NAME, NAME being the rest of the line as it is (names of real pads have spaces). */
static void commandIdentity(int client, const char * arguments) {
	struct Slot * slot;
	int slotIndex, bus, version, consumed = 0;

	if (sscanf(arguments, "%d %i %i %n", &slotIndex, &bus, &version, &consumed) != 3 || consumed == 0 ||
	    slotIndex < 0 || slotIndex >= MAX_SLOTS || arguments[consumed] == '\0') {
		reply(client, "error usage: identity SLOT BUS VERSION NAME\n");
		return;
	}
	slot = &slots[slotIndex];
	if (slot->kind != SLOT_UINPUT || slot->created) {
		reply(client, "error usage: identity SLOT BUS VERSION NAME\n");
		return;
	}
	slot->bus = (unsigned int) bus;
	slot->version = (unsigned int) version;
	snprintf(slot->name, sizeof(slot->name), "%s", arguments + consumed);
	reply(client, "ok\n");
}

/* Runs one command line. */
/* Appends one entry to a slot's force-feedback log; a full log keeps its oldest entries. */
static void logForceFeedback(struct Slot * slot, const char * entry) {
	size_t used = strlen(slot->ffLog);

	if (used + strlen(entry) + 2 < sizeof(slot->ffLog)) {
		snprintf(slot->ffLog + used, sizeof(slot->ffLog) - used, "%s%s", used > 0 ? ";" : "", entry);
	}
}

/* ff SLOT EFFECTS */
static void commandForceFeedback(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");
	long effects;

	if (count != 3 || slot == NULL || slot->kind != SLOT_UINPUT || slot->created ||
	    !parseNumber(tokens[2], &effects) || effects < 1) {
		reply(client, "error usage: ff SLOT EFFECTS\n");
		return;
	}
	if (ioctl(slot->fd, UI_SET_EVBIT, EV_FF) < 0 || ioctl(slot->fd, UI_SET_FFBIT, FF_RUMBLE) < 0) {
		replyError(client, "UI_SET_FFBIT");
		return;
	}
	slot->ffEffects = (int) effects;
	reply(client, "ok\n");
}

/* fflog SLOT */
static void commandForceFeedbackLog(int client, char ** tokens, int count) {
	struct Slot * slot = slotOf(count > 1 ? tokens[1] : "");
	char line[FF_LOG_SIZE + 8];

	if (count != 2 || slot == NULL || slot->kind != SLOT_UINPUT) {
		reply(client, "error usage: fflog SLOT\n");
		return;
	}
	snprintf(line, sizeof(line), "ok %s\n", slot->ffLog);
	slot->ffLog[0] = '\0';
	reply(client, line);
}

/* Answers what the kernel asks of a device with force feedback: every
   upload and erase is taken (the caller's ioctl waits for this), and the
   plays and stops written to its node are logged. */
static void serveForceFeedback(struct Slot * slot) {
	struct input_event event;
	char entry[96];

	while (read(slot->fd, &event, sizeof(event)) == (ssize_t) sizeof(event)) {
		if (event.type == EV_UINPUT && event.code == UI_FF_UPLOAD) {
			struct uinput_ff_upload upload;

			memset(&upload, 0, sizeof(upload));
			upload.request_id = (__u32) event.value;
			if (ioctl(slot->fd, UI_BEGIN_FF_UPLOAD, &upload) < 0) {
				continue;
			}
			snprintf(entry, sizeof(entry), "upload %d %u %u %u", upload.effect.id,
				upload.effect.u.rumble.strong_magnitude, upload.effect.u.rumble.weak_magnitude,
				upload.effect.replay.length);
			logForceFeedback(slot, entry);
			upload.retval = 0;
			ioctl(slot->fd, UI_END_FF_UPLOAD, &upload);
		} else if (event.type == EV_UINPUT && event.code == UI_FF_ERASE) {
			struct uinput_ff_erase erase;

			memset(&erase, 0, sizeof(erase));
			erase.request_id = (__u32) event.value;
			if (ioctl(slot->fd, UI_BEGIN_FF_ERASE, &erase) < 0) {
				continue;
			}
			snprintf(entry, sizeof(entry), "erase %u", erase.effect_id);
			logForceFeedback(slot, entry);
			erase.retval = 0;
			ioctl(slot->fd, UI_END_FF_ERASE, &erase);
		} else if (event.type == EV_FF) {
			snprintf(entry, sizeof(entry), "%s %u", event.value > 0 ? "play" : "stop", event.code);
			logForceFeedback(slot, entry);
		}
	}
}

static void runCommand(int client, char * line) {
	char * tokens[MAX_TOKENS];
	char * saved = NULL;
	int count = 0;

	if (strncmp(line, "identity ", 9) == 0) {
		commandIdentity(client, line + 9);
		return;
	}

	for (char * token = strtok_r(line, " \t\r\n", &saved); token != NULL && count < MAX_TOKENS;
	     token = strtok_r(NULL, " \t\r\n", &saved)) {
		tokens[count++] = token;
	}
	if (count == 0) {
		reply(client, "error empty command\n");
	} else if (strcmp(tokens[0], "hello") == 0) {
		reply(client, "ok\n");
	} else if (strcmp(tokens[0], "uinput") == 0) {
		commandUinput(client, tokens, count);
	} else if (strcmp(tokens[0], "key") == 0) {
		commandBits(client, tokens, count, EV_KEY, UI_SET_KEYBIT);
	} else if (strcmp(tokens[0], "rel") == 0) {
		commandBits(client, tokens, count, EV_REL, UI_SET_RELBIT);
	} else if (strcmp(tokens[0], "prop") == 0) {
		commandBits(client, tokens, count, -1, UI_SET_PROPBIT);
	} else if (strcmp(tokens[0], "abs") == 0) {
		commandAbs(client, tokens, count);
	} else if (strcmp(tokens[0], "ff") == 0) {
		commandForceFeedback(client, tokens, count);
	} else if (strcmp(tokens[0], "fflog") == 0) {
		commandForceFeedbackLog(client, tokens, count);
	} else if (strcmp(tokens[0], "create") == 0) {
		commandCreate(client, tokens, count);
	} else if (strcmp(tokens[0], "uhid") == 0) {
		commandUhid(client, tokens, count);
	} else if (strcmp(tokens[0], "send") == 0) {
		commandSend(client, tokens, count);
	} else if (strcmp(tokens[0], "report") == 0) {
		commandReport(client, tokens, count);
	} else if (strcmp(tokens[0], "burst") == 0) {
		commandBurst(client, tokens, count);
	} else if (strcmp(tokens[0], "grant") == 0) {
		commandGrant(client, tokens, count);
	} else if (strcmp(tokens[0], "destroy") == 0) {
		commandDestroy(client, tokens, count);
	} else if (strcmp(tokens[0], "vanish") == 0) {
		commandVanish(client, count);
	} else {
		reply(client, "error unknown command\n");
	}
}

/* Waits until the client has something to say, answering the devices'
   force-feedback requests meanwhile; false when polling fails. */
static int waitForClient(int client) {
	struct pollfd fds[MAX_SLOTS + 1];
	int owners[MAX_SLOTS + 1];
	nfds_t count;
	int index;

	for (;;) {
		count = 0;
		fds[count].fd = client;
		fds[count].events = POLLIN;
		owners[count++] = -1;
		for (index = 0; index < MAX_SLOTS; index++) {
			if (slots[index].kind == SLOT_UINPUT && slots[index].created && slots[index].ffEffects > 0) {
				fds[count].fd = slots[index].fd;
				fds[count].events = POLLIN;
				owners[count++] = index;
			}
		}
		if (poll(fds, count, -1) < 0) {
			if (errno == EINTR) {
				continue;
			}
			return 0;
		}
		for (index = 1; index < (int) count; index++) {
			if (fds[index].revents & POLLIN) {
				serveForceFeedback(&slots[owners[index]]);
			}
		}
		if (fds[0].revents != 0) {
			return 1;
		}
	}
}

/* Serves one client until it disconnects, then destroys what it made. */
static void serveClient(int client) {
	char line[LINE_SIZE];
	size_t used = 0;
	ssize_t count;
	char * end;
	int index;

	for (;;) {
		end = memchr(line, '\n', used);
		if (end != NULL) {
			*end = '\0';
			runCommand(client, line);
			used -= (size_t) (end + 1 - line);
			memmove(line, end + 1, used);
			continue;
		}
		if (used == sizeof(line)) {
			break;
		}
		if (!waitForClient(client)) {
			break;
		}
		count = read(client, line + used, sizeof(line) - used);
		if (count <= 0) {
			break;
		}
		used += (size_t) count;
	}
	for (index = 0; index < MAX_SLOTS; index++) {
		if (slots[index].kind != SLOT_FREE) {
			destroySlot(&slots[index]);
		}
	}
	close(client);
}

/* A listening socket at PATH that anyone may connect to; -1 on failure. */
static int listenAt(const char * path) {
	struct sockaddr_un address;
	int server;

	server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (server < 0) {
		return -1;
	}
	memset(&address, 0, sizeof(address));
	address.sun_family = AF_UNIX;
	snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
	unlink(path);
	if (bind(server, (struct sockaddr *) &address, sizeof(address)) != 0 || chmod(path, 0666) != 0 ||
	    listen(server, 4) != 0) {
		close(server);
		return -1;
	}
	return server;
}

/* A listening TCP socket on the loopback interface's PORT; -1 on failure. */
static int listenOnLoopback(int port) {
	struct sockaddr_in address;
	int server, reuse = 1;

	server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (server < 0) {
		return -1;
	}
	memset(&address, 0, sizeof(address));
	address.sin_family = AF_INET;
	address.sin_port = htons((unsigned short) port);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
	if (bind(server, (struct sockaddr *) &address, sizeof(address)) != 0 || listen(server, 4) != 0) {
		close(server);
		return -1;
	}
	return server;
}

int main(int argc, char ** argv) {
	struct pollfd servers[2];
	long group;
	int server, client, index;

	if (argc != 3 || !parseNumber(argv[2], &group)) {
		fprintf(stderr, "usage: virtual-devices SOCKET GROUP\n");
		return 2;
	}
	grantGroup = (gid_t) group;
	/* A client gone before its reply must not end the device maker. */
	signal(SIGPIPE, SIG_IGN);
	server = listenAt(argv[1]);
	if (server < 0) {
		perror("virtual-devices: socket");
		return 1;
	}
	servers[0].fd = server;
	/* Without a loopback interface only the Unix socket is served. */
	servers[1].fd = listenOnLoopback(DEVICE_PORT);
	for (;;) {
		servers[0].events = servers[1].events = POLLIN;
		if (poll(servers, 2, -1) <= 0) {
			continue;
		}
		for (index = 0; index < 2; index++) {
			if (servers[index].fd >= 0 && (servers[index].revents & POLLIN) != 0) {
				client = accept4(servers[index].fd, NULL, NULL, SOCK_CLOEXEC);
				if (client >= 0) {
					serveClient(client);
				}
			}
		}
	}
}
