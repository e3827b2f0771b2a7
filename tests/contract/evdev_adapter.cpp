/* The contract suite's pads on the fake evdev kernel: a node with two keys and an axis. */
#include "contract_platform.h"

#include <linux/input.h>

#include <set>

#include "fake_kernel.h"

static std::set<unsigned int> present;
static long now = 0;

static void reset() {
	fakeKernel_reset();
	present.clear();
}

/* The lowest free node number. */
static int plug() {
	unsigned int number = 0;

	while (present.count(number) != 0) {
		number++;
	}
	present.insert(number);
	fakeKernel_addNode(number, "Pad", 0x045e, 0x028e);
	fakeKernel_addKey(number, BTN_SOUTH);
	fakeKernel_addKey(number, BTN_EAST);
	fakeKernel_addAbs(number, ABS_X, -32767, 32767, 0);
	return (int) number;
}

static void unplug(int pad) {
	fakeKernel_removeNode((unsigned int) pad);
	present.erase((unsigned int) pad);
}

/* One event and the report that ends its packet. */
static void send(int pad, int type, int code, int32_t value) {
	now++;
	fakeKernel_event((unsigned int) pad, type, code, value, now, 0);
	fakeKernel_event((unsigned int) pad, EV_SYN, SYN_REPORT, 0, now, 0);
}

static void setButton(int pad, uint32_t button, bool pressed) {
	send(pad, EV_KEY, BTN_SOUTH + (int) button, pressed ? 1 : 0);
}

static void setAxis(int pad, uint32_t axis, int value) {
	(void) axis;
	send(pad, EV_ABS, ABS_X, value * 32767);
}

static void pump() {
}

static std::string leftovers() {
	std::string found;

	if (fakeKernel_openDescriptors() != 0) {
		found = "descriptors left open after shutdown; ";
	}
	if (fakeKernel_badDescriptorCalls() != 0) {
		found += "calls on descriptors that were not open";
	}
	return found;
}

const ContractPlatform contractPlatform = {
	"evdev",
	{ false, false, false, false },
	reset, plug, unplug, setButton, setAxis, pump, leftovers,
};
