/* The scripted fake kernel behind evdev_seam.h (see fake_kernel.h). */
#include "fake_kernel.h"

#include "evdev_seam.h"

#include <linux/input.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <time.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Simulates evdev nodes, their open files and one inotify watch in memory, so that input code can
// run without devices. The fakeKernel_ calls script the world, and the evdev_ calls answer in
// place of the system calls. A scripted event updates the node's state and is queued on each file
// open on that node, where evdev_poll and evdev_read find it once its packet is complete. Files
// refer to nodes by index, so entries leave the nodes vector only in a reset. All state is global
// and unlocked, so calls from several threads need ordering from outside.
struct Node {
	unsigned int number = 0;
	bool alive = true;
	bool denied = false;
	bool hasName = true;
	std::string name;
	struct input_id id = {};
	std::set<int> types;
	std::set<int> keys;
	std::set<int> abs;
	std::set<int> rel;
	std::set<int> properties;
	std::set<int> pressed;
	std::map<int, struct input_absinfo> absInfo;
	// Events each open file of the node can hold, as the kernel sizes it.
	size_t bufferSize = 64;
	bool writeDenied = false;
	std::set<int> ffTypes;
	// Force-feedback slots: the owning descriptor (0 = free) and the effect.
	std::vector<int> effectOwners;
	std::vector<struct ff_effect> effects;
	// Slot now playing, or -1. One effect at most plays at a time, and it ends by a stop, an erase
	// or another play; its own length does not end it.
	int playingEffect = -1;
	// Slot of the latest upload, or -1; an erase leaves it as it is.
	int lastUploaded = -1;
	int plays = 0;
	int stops = 0;
};

// One open descriptor, either an inotify instance or a reader of a node; the inotify flag decides
// which fields count. Each reader has its own queue, so an overflow or a read on one leaves the
// others alone.
struct File {
	bool inotify = false;
	size_t node = 0;  // index into nodes
	std::deque<struct input_event> queue;
	// Events at the front of the queue that a read may return: those up to
	// the last SYN_REPORT, as the kernel hands out whole packets only.
	size_t readable = 0;
	std::deque<std::vector<char>> inotifyRecords;
	int failNextRead = 0;
	bool writable = false;
};

// Every node that ever existed; a number that comes back is a new entry.
std::vector<Node> nodes;
// Present node numbers in the order they appeared (the listing order).
std::vector<unsigned int> listing;
std::map<int, File> files;
// Starts well above 0, which the effect slots use for free, so no descriptor can be mistaken for
// an empty slot.
int nextFd = 1000;
bool inotifyAvailable = true;
bool inotifyWatchable = true;
bool directoryPresent = true;
// The descriptor holding the single watch, or -1. It must never name a closed file, because
// queueing through files[watchFd] would create that entry anew.
int watchFd = -1;
int watchNumber = 0;  // the watch descriptor; a new watch gets the next one
uint32_t watchMask = 0;
size_t inotifyLimit = 16384;
int badCalls = 0;
int openCount = 0;
int listingCount = 0;
int pollCount = 0;
int eventReadCount = 0;
int failNextPoll = 0;

// Finds the living entry only: after event3 is removed and added again, nodes holds two entries
// with number 3 and the newer one is returned. The pointer goes stale when a node is added, since
// the vector may move.
Node * currentNode(unsigned int number) {
	for (size_t index = nodes.size(); index > 0; index--) {
		if (nodes[index - 1].number == number && nodes[index - 1].alive) {
			return &nodes[index - 1];
		}
	}
	return nullptr;
}

// For script calls only: an unknown number ends the process. evdev_open uses currentNode instead
// and reports ENOENT.
Node & requireNode(unsigned int number) {
	Node * node = currentNode(number);
	if (node == nullptr) {
		fprintf(stderr, "fake kernel: no node event%u\n", number);
		abort();
	}
	return *node;
}

// Appends a record: the header, then the name padded to a multiple of 16 bytes.
void queueInotifyRecordUnbounded(std::deque<std::vector<char>> & queue, int wd, uint32_t mask,
	const char * name) {
	// The terminator counts before rounding up: event3 needs 7 bytes and gets 16, a name of 16
	// characters gets 32, and an empty name adds nothing.
	size_t nameLength = name[0] == '\0' ? 0 : (strlen(name) + 1 + 15) / 16 * 16;
	std::vector<char> record(sizeof(struct inotify_event) + nameLength, 0);
	struct inotify_event header = {};
	header.wd = wd;
	header.mask = mask;
	header.len = (uint32_t) nameLength;
	memcpy(record.data(), &header, sizeof(header));
	memcpy(record.data() + sizeof(header), name, strlen(name));
	queue.push_back(record);
}

// Queues one inotify record, or the overflow record once the queue is full.
void queueInotifyRecord(int wd, uint32_t mask, const char * name) {
	std::deque<std::vector<char>> & queue = files[watchFd].inotifyRecords;
	if (queue.size() >= inotifyLimit) {
		// With a limit of 2, the third record becomes the overflow mark and the queue holds 3, so
		// later records vanish without another mark until something is read.
		if (queue.size() == inotifyLimit) {
			queueInotifyRecordUnbounded(queue, -1, IN_Q_OVERFLOW, "");
		}
		return;
	}
	queueInotifyRecordUnbounded(queue, wd, mask, name);
}

// Does nothing without a watch or when its mask did not ask for this change. What happened before
// the watch is not reported later, so a reader has to list the nodes as well.
void notifyWatch(uint32_t mask, unsigned int number) {
	if (watchFd < 0 || (watchMask & mask) == 0) {
		return;
	}
	char name[32];
	snprintf(name, sizeof(name), "event%u", number);
	queueInotifyRecord(watchNumber, mask, name);
}

// Copies a set of bit numbers as a kernel bitmap of longs; returns the bytes copied.
int copyBits(const std::set<int> & bits, int count, void * argument, size_t size) {
	// Each bit must be below count, which sets the size of the map. With 64-bit longs, bit 304 of
	// 768 lands in word 4 of 12, at position 48. A smaller buffer gets only the low part.
	const size_t bitsPerLong = sizeof(unsigned long) * 8;
	std::vector<unsigned long> map((count + bitsPerLong - 1) / bitsPerLong, 0);
	for (int bit : bits) {
		map[bit / bitsPerLong] |= 1ul << (bit % bitsPerLong);
	}
	size_t length = std::min(size, map.size() * sizeof(unsigned long));
	memcpy(argument, map.data(), length);
	return (int) length;
}

bool isReport(const struct input_event & event) {
	return event.type == EV_SYN && event.code == SYN_REPORT;
}

// Queues an event on one open file with the kernel's overflow rule: when the
// buffer is full, everything unread is dropped and SYN_DROPPED (with the time
// of the newest event) is left in front of the newest event; both become
// readable with the next SYN_REPORT.
void queueEvent(File & file, size_t bufferSize, const struct input_event & event) {
	file.queue.push_back(event);
	// With a size of 64, the 64th unread event triggers the drop, so at most 63 stay queued. If
	// the newest event is itself a SYN_REPORT, the two entries left are readable at once.
	if (file.queue.size() >= bufferSize) {
		struct input_event dropped = {};
		dropped.input_event_sec = event.input_event_sec;
		dropped.input_event_usec = event.input_event_usec;
		dropped.type = EV_SYN;
		dropped.code = SYN_DROPPED;
		file.queue.clear();
		file.queue.push_back(dropped);
		file.queue.push_back(event);
		// The old count referred to events just cleared; left standing, it would let a read take
		// entries whose packet is not complete.
		file.readable = 0;
	}
	if (isReport(event)) {
		file.readable = file.queue.size();
	}
}

// What reading a type's state does to the reader's queue: its events of that
// type are taken out, and so are the SYN_REPORTs of packets left empty (a
// leading one stays).
void flushQueue(File & file, int type) {
	std::deque<struct input_event> kept;
	bool packetEmpty = false;
	file.readable = 0;
	for (const struct input_event & event : file.queue) {
		bool report = isReport(event);
		// For EV_KEY, the queue key, report, axis, report, key, report becomes report, axis,
		// report: the first report stays because packetEmpty starts false, and the last goes
		// because it follows a kept report.
		if (event.type == type || (report && packetEmpty)) {
			continue;
		}
		kept.push_back(event);
		packetEmpty = report;
		if (report) {
			file.readable = kept.size();
		}
	}
	file.queue.swap(kept);
}

// The kernel's check_effect_access: 0, or the errno.
int effectAccess(const Node & node, int id, int fd) {
	if (id < 0 || (size_t) id >= node.effectOwners.size() || node.effectOwners[(size_t) id] == 0) {
		return EINVAL;
	}
	// A descriptor of 0 skips the ownership test; evdev_write passes it, so any writable file can
	// play an effect that another file uploaded.
	if (fd != 0 && node.effectOwners[(size_t) id] != fd) {
		return EACCES;
	}
	return 0;
}

// Stops and frees one slot, as erase_effect does.
void eraseEffect(Node & node, int id) {
	if (node.playingEffect == id) {
		node.playingEffect = -1;
	}
	// The effect data stays in its slot, so fakeKernel_rumble can still show the last upload after
	// an erase or a close.
	node.effectOwners[(size_t) id] = 0;
}

// Returns 0 or an errno. An id of -1 takes the first free slot and writes its number back to the
// caller; another id replaces the effect in that slot, which only the owning descriptor may do.
// Replacing a running effect leaves it playing with the new values.
int uploadEffect(Node & node, int fd, struct ff_effect * effect) {
	if (node.types.count(EV_FF) == 0) {
		return ENOSYS;
	}
	if (effect->type < FF_EFFECT_MIN || effect->type > FF_EFFECT_MAX ||
	    node.ffTypes.count(effect->type) == 0) {
		return EINVAL;
	}
	int id = effect->id;
	if (id == -1) {
		auto free = std::find(node.effectOwners.begin(), node.effectOwners.end(), 0);
		if (free == node.effectOwners.end()) {
			return ENOSPC;
		}
		id = (int) (free - node.effectOwners.begin());
		effect->id = (int16_t) id;
	} else {
		int error = effectAccess(node, id, fd);
		if (error != 0) {
			return error;
		}
	}
	node.effectOwners[(size_t) id] = fd;
	node.effects[(size_t) id] = *effect;
	node.lastUploaded = id;
	return 0;
}

// Counts lookups of descriptors that are not open, for fakeKernel_badDescriptorCalls. It leaves
// errno to the caller.
File * findFile(int fd) {
	auto found = files.find(fd);
	if (found == files.end()) {
		badCalls++;
		return nullptr;
	}
	return &found->second;
}

}  // namespace

// Numbering starts over too, so descriptors and watch numbers from before must not be used
// afterwards: 1000 may soon be another file.
void fakeKernel_reset(void) {
	nodes.clear();
	listing.clear();
	files.clear();
	nextFd = 1000;
	inotifyAvailable = true;
	inotifyWatchable = true;
	directoryPresent = true;
	watchFd = -1;
	watchNumber = 0;
	watchMask = 0;
	inotifyLimit = 16384;
	badCalls = 0;
	openCount = 0;
	listingCount = 0;
	pollCount = 0;
	eventReadCount = 0;
	failNextPoll = 0;
}

void fakeKernel_addNode(unsigned int number, const char * name, uint16_t vendor, uint16_t product) {
	if (!directoryPresent) {
		fprintf(stderr, "fake kernel: event%u made while /dev/input is gone\n", number);
		abort();
	}
	if (currentNode(number) != nullptr) {
		fprintf(stderr, "fake kernel: event%u exists already\n", number);
		abort();
	}
	Node node;
	node.number = number;
	node.hasName = name != nullptr;
	node.name = name != nullptr ? name : "";
	node.id.bustype = BUS_USB;
	node.id.vendor = vendor;
	node.id.product = product;
	node.types.insert(EV_SYN);
	nodes.push_back(node);
	listing.push_back(number);
	notifyWatch(IN_CREATE, number);
}

void fakeKernel_setBus(unsigned int number, uint16_t bus) {
	requireNode(number).id.bustype = bus;
}

void fakeKernel_addKey(unsigned int number, int code) {
	Node & node = requireNode(number);
	node.types.insert(EV_KEY);
	node.keys.insert(code);
}

void fakeKernel_addAbs(unsigned int number, int code, int32_t minimum, int32_t maximum,
	int32_t value) {
	Node & node = requireNode(number);
	node.types.insert(EV_ABS);
	node.abs.insert(code);
	struct input_absinfo info = {};
	info.minimum = minimum;
	info.maximum = maximum;
	info.value = value;
	node.absInfo[code] = info;
}

void fakeKernel_addRel(unsigned int number, int code) {
	Node & node = requireNode(number);
	node.types.insert(EV_REL);
	node.rel.insert(code);
}

void fakeKernel_addProperty(unsigned int number, int property) {
	requireNode(number).properties.insert(property);
}

void fakeKernel_addForceFeedback(unsigned int number, int type, int maxEffects) {
	Node & node = requireNode(number);
	node.types.insert(EV_FF);
	node.ffTypes.insert(type);
	node.effectOwners.assign((size_t) maxEffects, 0);
	node.effects.assign((size_t) maxEffects, ff_effect());
}

void fakeKernel_setWriteDenied(unsigned int number, bool denied) {
	requireNode(number).writeDenied = denied;
	// Files already open keep their write access, as evdev_open alone tests the flag; the notice
	// tells a watcher that access changed.
	notifyWatch(IN_ATTRIB, number);
}

struct FakeKernelRumble fakeKernel_rumble(unsigned int number) {
	Node & node = requireNode(number);
	struct FakeKernelRumble rumble = {};
	rumble.effects = (int) std::count_if(node.effectOwners.begin(), node.effectOwners.end(),
		[](int owner) { return owner != 0; });
	rumble.playing = node.playingEffect >= 0;
	// The playing effect is preferred to the latest upload; with neither, the strengths and the
	// length stay 0.
	int shown = node.playingEffect >= 0 ? node.playingEffect : node.lastUploaded;
	if (shown >= 0) {
		const struct ff_effect & effect = node.effects[(size_t) shown];
		rumble.strong = effect.u.rumble.strong_magnitude;
		rumble.weak = effect.u.rumble.weak_magnitude;
		rumble.length = effect.replay.length;
	}
	rumble.plays = node.plays;
	rumble.stops = node.stops;
	return rumble;
}

void fakeKernel_setDenied(unsigned int number, bool denied) {
	requireNode(number).denied = denied;
	notifyWatch(IN_ATTRIB, number);
}

void fakeKernel_removeNode(unsigned int number) {
	// The entry stays in nodes, marked dead, so files open on it get ENODEV even when the number
	// returns as a new node. Closing them still works.
	requireNode(number).alive = false;
	listing.erase(std::remove(listing.begin(), listing.end(), number), listing.end());
	notifyWatch(IN_DELETE, number);
}

// Changes what the state requests report without queueing an event. Any key value but 0 counts as
// pressed, 2 included; types other than EV_KEY and EV_ABS are ignored.
void fakeKernel_setState(unsigned int number, int type, int code, int32_t value) {
	Node & node = requireNode(number);
	if (type == EV_KEY && value == 0) {
		node.pressed.erase(code);
	} else if (type == EV_KEY) {
		node.pressed.insert(code);
	} else if (type == EV_ABS) {
		node.absInfo[code].value = value;
	}
}

void fakeKernel_event(unsigned int number, int type, int code, int32_t value, long seconds,
	long microseconds) {
	Node & node = requireNode(number);
	size_t index = (size_t) (&node - nodes.data());
	fakeKernel_setState(number, type, code, value);
	struct input_event event = {};
	event.input_event_sec = seconds;
	event.input_event_usec = microseconds;
	event.type = (uint16_t) type;
	event.code = (uint16_t) code;
	event.value = value;
	// The index is compared, not the number, so files of an earlier node with the same number are
	// skipped. A file opened later does not get this event, only the state it left.
	for (auto & entry : files) {
		if (!entry.second.inotify && entry.second.node == index) {
			queueEvent(entry.second, node.bufferSize, event);
		}
	}
}

void fakeKernel_setBufferSize(unsigned int number, size_t events) {
	requireNode(number).bufferSize = events;
}

void fakeKernel_removeInputDirectory(void) {
	// Works on a copy, because each removal erases from listing while the loop runs.
	std::vector<unsigned int> present = listing;
	for (unsigned int number : present) {
		fakeKernel_removeNode(number);
	}
	directoryPresent = false;
	if (watchFd >= 0) {
		// The watch goes with the folder it watched, whatever its mask.
		if (watchMask & IN_DELETE_SELF) {
			queueInotifyRecord(watchNumber, IN_DELETE_SELF, "");
		}
		// Queueing needs watchFd, so it is cleared last. Records already queued, the IN_DELETE
		// ones before these included, stay readable on the descriptor.
		queueInotifyRecord(watchNumber, IN_IGNORED, "");
		watchMask = 0;
		watchFd = -1;
	}
}

void fakeKernel_restoreInputDirectory(void) {
	// Brings back the folder alone: nodes have to be added again, and a reader needs a new watch
	// to hear of them.
	directoryPresent = true;
}

void fakeKernel_setInotifyLimit(size_t records) {
	inotifyLimit = records;
}

void fakeKernel_failNextRead(unsigned int number, int error) {
	size_t index = (size_t) (&requireNode(number) - nodes.data());
	// Only files open now are hit, each for one read; a file opened later reads normally.
	for (auto & entry : files) {
		if (!entry.second.inotify && entry.second.node == index) {
			entry.second.failNextRead = error;
		}
	}
}

void fakeKernel_setInotify(bool available, bool watchable) {
	inotifyAvailable = available;
	inotifyWatchable = watchable;
}

int fakeKernel_openDescriptors(void) {
	return (int) files.size();
}

int fakeKernel_badDescriptorCalls(void) {
	return badCalls;
}

int fakeKernel_opens(void) {
	return openCount;
}

int fakeKernel_listings(void) {
	return listingCount;
}

void fakeKernel_failNextPoll(int error) {
	failNextPoll = error;
}

int fakeKernel_polls(void) {
	return pollCount;
}

int fakeKernel_eventNodeReads(void) {
	return eventReadCount;
}

extern "C" {

int evdev_open(const char * path, int flags) {
	unsigned int number;
	char tail;
	// The extra character catches trailing text: event3 gives one conversion and passes, event3x
	// gives two and is refused.
	if (sscanf(path, "/dev/input/event%u%c", &number, &tail) != 1) {
		errno = ENOENT;
		return -1;
	}
	int access = flags & O_ACCMODE;
	if ((access != O_RDONLY && access != O_RDWR) || (flags & O_NONBLOCK) == 0 ||
	    (flags & O_CLOEXEC) == 0) {
		errno = EINVAL;
		return -1;
	}
	Node * node = currentNode(number);
	if (node == nullptr) {
		errno = ENOENT;
		return -1;
	}
	if (node->denied || (access == O_RDWR && node->writeDenied)) {
		errno = EACCES;
		return -1;
	}
	int fd = nextFd++;
	// Indexing files creates the entry, with an empty queue. Events from before the open do not
	// reach this file; their effect shows only in the state requests.
	files[fd].node = (size_t) (node - nodes.data());
	files[fd].writable = access == O_RDWR;
	openCount++;
	return fd;
}

int evdev_ioctl(int fd, unsigned long request, void * argument) {
	File * file = findFile(fd);
	if (file == nullptr) {
		errno = EBADF;
		return -1;
	}
	if (file->inotify || _IOC_TYPE(request) != 'E') {
		errno = ENOTTY;
		return -1;
	}
	Node & node = nodes[file->node];
	if (!node.alive) {
		errno = ENODEV;
		return -1;
	}
	unsigned int nr = _IOC_NR(request);
	size_t size = _IOC_SIZE(request);
	if (request == EVIOCGVERSION) {
		*(int *) argument = EV_VERSION;
		return 0;
	}
	if (request == EVIOCGID) {
		memcpy(argument, &node.id, sizeof(node.id));
		return 0;
	}
	if (request == EVIOCSCLOCKID) {
		int clock = *(const int *) argument;
		// The clock is checked but not stored, because event times come from the script.
		if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC && clock != CLOCK_BOOTTIME) {
			errno = EINVAL;
			return -1;
		}
		return 0;
	}
	if (request == EVIOCSFF) {
		int error = uploadEffect(node, fd, (struct ff_effect *) argument);
		errno = error;
		return error == 0 ? 0 : -1;
	}
	if (request == EVIOCRMFF) {
		// The id travels as the argument itself.
		int id = (int) (intptr_t) argument;
		int error = node.types.count(EV_FF) == 0 ? ENOSYS : effectAccess(node, id, fd);
		if (error != 0) {
			errno = error;
			return -1;
		}
		eraseEffect(node, id);
		return 0;
	}
	if (request == EVIOCGEFFECTS) {
		*(int *) argument = (int) node.effectOwners.size();
		return 0;
	}
	// The requests that write were handled above. Those below are matched by number, mostly
	// because the caller's buffer size is part of the whole request code and varies.
	if (_IOC_DIR(request) != _IOC_READ) {
		errno = EINVAL;
		return -1;
	}
	if (nr == 0x06) {
		// EVIOCGNAME: like the kernel, a truncated name is not terminated.
		if (!node.hasName) {
			errno = ENOENT;
			return -1;
		}
		// The terminator counts: the name Pad returns 4 with a large buffer, and a buffer of 2
		// returns 2.
		size_t length = std::min(size, node.name.size() + 1);
		memcpy(argument, node.name.c_str(), length);
		return (int) length;
	}
	if (nr == 0x09) {
		return copyBits(node.properties, INPUT_PROP_CNT, argument, size);
	}
	if (nr == 0x18) {
		// Queued key events are already part of the state copied next; left in the queue, they
		// would reach the reader a second time.
		flushQueue(*file, EV_KEY);
		return copyBits(node.pressed, KEY_CNT, argument, size);
	}
	if (nr == 0x20) {
		return copyBits(node.types, EV_CNT, argument, size);
	}
	if (nr == 0x20 + EV_KEY) {
		return copyBits(node.keys, KEY_CNT, argument, size);
	}
	if (nr == 0x20 + EV_ABS) {
		return copyBits(node.abs, ABS_CNT, argument, size);
	}
	if (nr == 0x20 + EV_REL) {
		return copyBits(node.rel, REL_CNT, argument, size);
	}
	if (nr == 0x20 + EV_FF) {
		return copyBits(node.ffTypes, FF_CNT, argument, size);
	}
	if (nr >= 0x40 && nr < 0x40 + ABS_CNT && size == sizeof(struct input_absinfo)) {
		struct input_absinfo info = {};
		auto found = node.absInfo.find((int) (nr - 0x40));
		if (found != node.absInfo.end()) {
			info = found->second;
		}
		memcpy(argument, &info, sizeof(info));
		return 0;
	}
	errno = EINVAL;
	return -1;
}

ssize_t evdev_read(int fd, void * buffer, size_t size) {
	File * file = findFile(fd);
	if (file == nullptr) {
		errno = EBADF;
		return -1;
	}
	if (file->inotify) {
		size_t used = 0;
		// Hands out whole records, as many as fit. A first record too large for the buffer stays
		// queued and gives EINVAL, while an empty queue gives EAGAIN.
		while (!file->inotifyRecords.empty() &&
		       used + file->inotifyRecords.front().size() <= size) {
			const std::vector<char> & record = file->inotifyRecords.front();
			memcpy((char *) buffer + used, record.data(), record.size());
			used += record.size();
			file->inotifyRecords.pop_front();
		}
		if (used == 0 && !file->inotifyRecords.empty()) {
			errno = EINVAL;
			return -1;
		}
		if (used == 0) {
			errno = EAGAIN;
			return -1;
		}
		return (ssize_t) used;
	}
	eventReadCount++;
	// Removal is tested before the queue, so events still unread when a node goes are not
	// delivered.
	if (!nodes[file->node].alive) {
		errno = ENODEV;
		return -1;
	}
	if (file->failNextRead != 0) {
		errno = file->failNextRead;
		file->failNextRead = 0;
		return -1;
	}
	if (size < sizeof(struct input_event)) {
		errno = EINVAL;
		return -1;
	}
	if (file->readable == 0) {
		errno = EAGAIN;
		return -1;
	}
	size_t count = 0;
	struct input_event * events = (struct input_event *) buffer;
	// At 24 bytes an event, a buffer of 60 takes two. A small buffer may split a packet; readable
	// keeps the rest available to the next read.
	while (file->readable > 0 && (count + 1) * sizeof(struct input_event) <= size) {
		events[count++] = file->queue.front();
		file->queue.pop_front();
		file->readable--;
	}
	return (ssize_t) (count * sizeof(struct input_event));
}

// evdev_write: whole events only; EV_FF plays or stops an uploaded effect
// (anything else a pad ignores here).
ssize_t evdev_write(int fd, const void * buffer, size_t size) {
	File * file = findFile(fd);
	if (file == nullptr || file->inotify || !file->writable) {
		errno = EBADF;
		return -1;
	}
	Node & node = nodes[file->node];
	if (!node.alive) {
		errno = ENODEV;
		return -1;
	}
	if (size != 0 && size < sizeof(struct input_event)) {
		errno = EINVAL;
		return -1;
	}
	size_t count = size / sizeof(struct input_event);
	const struct input_event * events = (const struct input_event *) buffer;
	for (size_t index = 0; index < count; index++) {
		const struct input_event & event = events[index];
		// Events skipped here still count in the returned size, so a caller cannot tell from it
		// whether anything played.
		if (event.type != EV_FF || node.types.count(EV_FF) == 0 ||
		    effectAccess(node, event.code, 0) != 0) {
			continue;
		}
		if (event.value > 0) {
			node.playingEffect = event.code;
			node.plays++;
		} else {
			// Stopping an effect that is not playing leaves the current one alone but still counts
			// as a stop.
			if (node.playingEffect == event.code) {
				node.playingEffect = -1;
			}
			node.stops++;
		}
	}
	return (ssize_t) (count * sizeof(struct input_event));
}

// What the kernel's evdev_poll answers: input once a whole packet is
// readable, POLLERR | POLLHUP once the device is gone; a scripted read
// failure shows as an error, so that the reader goes and meets it. A
// descriptor that is not open gets POLLNVAL. Only a timeout of 0 is known.
int evdev_poll(struct pollfd * fds, nfds_t count, int timeout) {
	int ready = 0;
	pollCount++;
	if (timeout != 0) {
		badCalls++;
		errno = EINVAL;
		return -1;
	}
	if (failNextPoll != 0) {
		errno = failNextPoll;
		failNextPoll = 0;
		return -1;
	}
	for (nfds_t index = 0; index < count; index++) {
		auto found = files.find(fds[index].fd);
		short revents = 0;
		if (found == files.end()) {
			badCalls++;
			revents = POLLNVAL;
		} else if (found->second.inotify) {
			revents = found->second.inotifyRecords.empty() ? 0 : POLLIN;
		} else if (!nodes[found->second.node].alive || found->second.failNextRead != 0) {
			revents = POLLERR | POLLHUP;
		} else if (found->second.readable > 0) {
			revents = POLLIN;
		}
		// Error bits are reported unasked, POLLIN only on request. A key event still without its
		// SYN_REPORT leaves this at 0.
		fds[index].revents = (short) (revents & (fds[index].events | POLLERR | POLLHUP | POLLNVAL));
		ready += fds[index].revents != 0;
	}
	return ready;
}

int evdev_close(int fd) {
	auto found = files.find(fd);
	if (found == files.end()) {
		badCalls++;
		errno = EBADF;
		return -1;
	}
	if (fd == watchFd) {
		watchFd = -1;
		watchMask = 0;
	}
	if (!found->second.inotify) {
		// input_ff_flush: the effects this file uploaded go with it.
		Node & node = nodes[found->second.node];
		// Only slots owned by this descriptor are freed, and one of them that is playing stops;
		// effects from other files stay.
		for (size_t id = 0; id < node.effectOwners.size(); id++) {
			if (node.effectOwners[id] == fd) {
				eraseEffect(node, (int) id);
			}
		}
	}
	files.erase(found);
	return 0;
}

void evdev_listEventNodes(evdev_nodeVisitor visit, void * context) {
	// A copy: the visitor must not see changes, and must not change the listing.
	std::vector<unsigned int> present = listing;
	listingCount++;
	for (unsigned int number : present) {
		visit(number, context);
	}
}

int evdev_inotifyInit(int flags) {
	if ((flags & IN_NONBLOCK) == 0 || (flags & IN_CLOEXEC) == 0) {
		errno = EINVAL;
		return -1;
	}
	if (!inotifyAvailable) {
		errno = EMFILE;
		return -1;
	}
	int fd = nextFd++;
	files[fd].inotify = true;
	return fd;
}

int evdev_inotifyAddWatch(int fd, const char * path, uint32_t mask) {
	File * file = findFile(fd);
	if (file == nullptr || !file->inotify) {
		errno = EBADF;
		return -1;
	}
	if (!inotifyWatchable || !directoryPresent || strcmp(path, "/dev/input") != 0) {
		errno = ENOENT;
		return -1;
	}
	// One watch exists at a time. Adding it again on the same descriptor keeps its number and
	// replaces the mask; another descriptor takes it over under the next number. The first watch
	// after a reset is 1.
	if (watchFd != fd) {
		watchNumber++;
	}
	watchFd = fd;
	watchMask = mask;
	return watchNumber;
}

}
