/* The fake kernel's own rules, where the backend relies on the kernel's: overflow, flush, reads. */
#include <gtest/gtest.h>

#include <linux/input.h>

#include <errno.h>
#include <fcntl.h>

#include <vector>

#include "evdev_seam.h"
#include "fake_kernel.h"

namespace {

// Checks the fake kernel on its own through the evdev_* calls, without the gamepad backend, so
// that a failure here points at the fake rather than at the code tested over it. Each case gets
// one node with a button and an axis, opened for non-blocking reading as fd. Events queued with
// fakeKernel_event come back through readAll(), which turns them into Seen values that compare
// without their timestamps. Teardown closes fd and requires that no descriptor is left open and no
// call was made on a closed one, so a case that opens or closes descriptors itself must leave fd
// valid.
struct Seen {
	int type;
	int code;
	int value;

	bool operator==(const Seen & other) const {
		return type == other.type && code == other.code && value == other.value;
	}
};

// GoogleTest finds this overload through the namespace of Seen and uses it to print the values of
// a failed comparison.
void PrintTo(const Seen & seen, std::ostream * out) {
	*out << "{" << seen.type << ", " << seen.code << ", " << seen.value << "}";
}

class LinuxStandin : public ::testing::Test {
protected:
	int fd = -1;

	void SetUp() override {
		fakeKernel_reset();
		fakeKernel_addNode(0, "Pad", 1, 2);
		fakeKernel_addKey(0, BTN_SOUTH);
		fakeKernel_addAbs(0, ABS_X, 0, 255, 0);
		// O_NONBLOCK lets an empty queue end a read with EAGAIN instead of blocking the test.
		fd = evdev_open("/dev/input/event0", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		ASSERT_GE(fd, 0);
	}

	void TearDown() override {
		evdev_close(fd);
		EXPECT_EQ(0, fakeKernel_openDescriptors());
		EXPECT_EQ(0, fakeKernel_badDescriptorCalls());
	}

	// Reads until a read fails, eight events at a time, and requires that the failure is EAGAIN.
	// The queue is empty afterwards, or holds only an unfinished packet.
	std::vector<Seen> readAll() {
		std::vector<Seen> seen;
		struct input_event events[8];
		ssize_t count;

		while ((count = evdev_read(fd, events, sizeof(events))) > 0) {
			EXPECT_EQ(0u, (size_t) count % sizeof(struct input_event));
			for (size_t index = 0; index < (size_t) count / sizeof(events[0]); index++) {
				seen.push_back({events[index].type, events[index].code, events[index].value});
			}
		}
		EXPECT_EQ(EAGAIN, errno);
		return seen;
	}
};

// The second burst reaches the size of 8 at its eighth event: the queue shrinks to SYN_DROPPED and
// value 8, then value 9 and the report are added as usual. That leaves four events, of which
// values 1 to 7 are missing.
TEST_F(LinuxStandin, FullBufferKeepsOnlySynDroppedAndTheNewestEvent) {
	fakeKernel_setBufferSize(0, 8);
	for (int value = 1; value <= 6; value++) {
		fakeKernel_event(0, EV_ABS, ABS_X, value, 1, 0);
	}
	fakeKernel_event(0, EV_SYN, SYN_REPORT, 0, 1, 0);
	EXPECT_EQ(7u, readAll().size()) << "one short of the size still fits";

	for (int value = 1; value <= 9; value++) {
		fakeKernel_event(0, EV_ABS, ABS_X, value, 1, 0);
	}
	EXPECT_EQ(std::vector<Seen>{}, readAll()) << "nothing until the next report";
	fakeKernel_event(0, EV_SYN, SYN_REPORT, 0, 1, 0);
	std::vector<Seen> expected = {{EV_SYN, SYN_DROPPED, 0}, {EV_ABS, ABS_X, 8},
		{EV_ABS, ABS_X, 9}, {EV_SYN, SYN_REPORT, 0}};
	EXPECT_EQ(expected, readAll());
}

// The query already answers for the queued key events, so they leave the queue. The report after
// the press is then empty and goes too, while the one after the release still closes ABS_X. The
// report at the head of the queue stays although it is empty.
TEST_F(LinuxStandin, KeyStateQueryTakesQueuedKeyEventsAndEmptyReportsOut) {
	// The division rounds down, so one more word makes sure every key bit has room.
	unsigned long keys[KEY_CNT / (8 * sizeof(unsigned long)) + 1] = {};

	fakeKernel_event(0, EV_SYN, SYN_REPORT, 0, 1, 0);
	fakeKernel_event(0, EV_KEY, BTN_SOUTH, 1, 1, 0);
	fakeKernel_event(0, EV_SYN, SYN_REPORT, 0, 1, 0);
	fakeKernel_event(0, EV_KEY, BTN_SOUTH, 0, 2, 0);
	fakeKernel_event(0, EV_ABS, ABS_X, 5, 2, 0);
	fakeKernel_event(0, EV_SYN, SYN_REPORT, 0, 2, 0);
	ASSERT_GE(evdev_ioctl(fd, EVIOCGKEY(sizeof(keys)), keys), 0);

	std::vector<Seen> expected = {
		{EV_SYN, SYN_REPORT, 0}, {EV_ABS, ABS_X, 5}, {EV_SYN, SYN_REPORT, 0}};
	EXPECT_EQ(expected, readAll());
}

TEST_F(LinuxStandin, ReadsReturnWholeEventsOfWholePacketsOnly) {
	// One byte short of two events: a read may fill in just one of them.
	unsigned char buffer[sizeof(struct input_event) * 2 - 1];

	fakeKernel_event(0, EV_ABS, ABS_X, 1, 1, 0);
	fakeKernel_event(0, EV_ABS, ABS_X, 2, 1, 0);
	EXPECT_EQ(-1, evdev_read(fd, buffer, sizeof(buffer))) << "a packet is read only once complete";
	EXPECT_EQ(EAGAIN, errno);
	fakeKernel_event(0, EV_SYN, SYN_REPORT, 0, 1, 0);
	EXPECT_EQ((ssize_t) sizeof(struct input_event), evdev_read(fd, buffer, sizeof(buffer)));
	EXPECT_EQ(-1, evdev_read(fd, buffer, sizeof(struct input_event) - 1));
	EXPECT_EQ(EINVAL, errno);
	// The failed short read consumed nothing: the second ABS_X event and the report are still
	// queued.
	EXPECT_EQ(2u, readAll().size());
}

}  // namespace

namespace {

/* One EV_FF event written to fd: the write's result. */
ssize_t writeEffectEvent(int fd, int effectID, int value) {
	struct input_event event = {};
	event.type = EV_FF;
	event.code = (uint16_t) effectID;
	event.value = value;
	return evdev_write(fd, &event, sizeof(event));
}

// An id of -1 asks for a new slot, and the upload writes the slot's number back into the effect.
// An id of 0 or more names an existing slot to update.
struct ff_effect rumbleEffect(int16_t id, uint16_t strong, uint16_t weak) {
	struct ff_effect effect = {};
	effect.type = FF_RUMBLE;
	effect.id = id;
	effect.u.rumble.strong_magnitude = strong;
	effect.u.rumble.weak_magnitude = weak;
	return effect;
}

}  // namespace

/* The ff core's rules: slots, ownership by file, writes only where open
   for writing, and a file's effects erased when it is closed. */
TEST_F(LinuxStandin, ForceFeedbackFollowsTheKernelsRules) {
	struct ff_effect effect = rumbleEffect(-1, 1, 2);
	errno = 0;
	EXPECT_EQ(-1, evdev_ioctl(fd, EVIOCSFF, &effect));
	EXPECT_EQ(ENOSYS, errno) << "no EV_FF";

	// A single slot, so the second new upload below finds none free.
	fakeKernel_addForceFeedback(0, FF_RUMBLE, 1);
	effect.type = FF_PERIODIC;
	EXPECT_EQ(-1, evdev_ioctl(fd, EVIOCSFF, &effect));
	EXPECT_EQ(EINVAL, errno) << "a type the device lacks";
	effect = rumbleEffect(-1, 1, 2);
	ASSERT_EQ(0, evdev_ioctl(fd, EVIOCSFF, &effect)) << "uploads need no write access";
	EXPECT_EQ(0, effect.id);
	struct ff_effect another = rumbleEffect(-1, 3, 4);
	EXPECT_EQ(-1, evdev_ioctl(fd, EVIOCSFF, &another));
	EXPECT_EQ(ENOSPC, errno);

	EXPECT_EQ(-1, writeEffectEvent(fd, 0, 1));
	EXPECT_EQ(EBADF, errno) << "a descriptor open for reading cannot write";
	int writer = evdev_open("/dev/input/event0", O_RDWR | O_NONBLOCK | O_CLOEXEC);
	ASSERT_GE(writer, 0);
	// Slot 0 was uploaded through fd, so an update through writer meets the ownership check.
	another.id = 0;
	EXPECT_EQ(-1, evdev_ioctl(writer, EVIOCSFF, &another));
	EXPECT_EQ(EACCES, errno) << "another file's effect";
	EXPECT_EQ(-1, evdev_ioctl(writer, EVIOCRMFF, (void *) (intptr_t) 0));
	EXPECT_EQ(EACCES, errno);
	EXPECT_EQ((ssize_t) sizeof(struct input_event), writeEffectEvent(writer, 0, 1))
		<< "any file may play an uploaded effect";
	EXPECT_TRUE(fakeKernel_rumble(0).playing);
	EXPECT_EQ((ssize_t) sizeof(struct input_event), writeEffectEvent(writer, 5, 1))
		<< "an unknown id is ignored";
	EXPECT_EQ(1, fakeKernel_rumble(0).plays);

	evdev_close(fd);
	// Stored in fd again so that TearDown closes a descriptor that is open.
	fd = evdev_open("/dev/input/event0", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	EXPECT_EQ(0, fakeKernel_rumble(0).effects) << "closing erases the file's effects";
	EXPECT_FALSE(fakeKernel_rumble(0).playing);
	// The same call gave EACCES while the slot was in use; with the slot empty there is no owner
	// to compare, hence EINVAL.
	EXPECT_EQ(-1, evdev_ioctl(writer, EVIOCRMFF, (void *) (intptr_t) 0));
	EXPECT_EQ(EINVAL, errno) << "nothing uploaded there";
	evdev_close(writer);
}
