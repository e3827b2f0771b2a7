/* The contract suite's pads on the HID stand-in: an axis and two buttons. */
#include "contract_platform.h"

#include "Gamepad.h"
#include "alloc_hooks.h"
#include "hid_fixture.h"
#include "hid_standin.h"

#define AXIS_COOKIE 1
#define FIRST_BUTTON_COOKIE 2

static uint64_t now = 0;

/* The queues, once grown, stay allocated for the process: the HID tests'
   warm-up grows them before the first count of heap blocks. */
static void reset() {
	warmUpQueues();
	HidStandin_reset();
	HidStandin_clearReport();
}

static int plug() {
	return HidStandin_addDevice(0x1234, 0x5678, "Pad", "axis:-32767:32767 buttons:2");
}

static void unplug(int pad) {
	HidStandin_unplug(pad);
}

static void setButton(int pad, uint32_t button, bool pressed) {
	HidStandin_reportValue(pad, FIRST_BUTTON_COOKIE + button, pressed ? 1 : 0, 4, ++now);
}

static void setAxis(int pad, uint32_t axis, int value) {
	(void) axis;
	HidStandin_reportValue(pad, AXIS_COOKIE, value * 32767, 4, ++now);
}

/* The library runs its own run-loop mode inside its calls. */
static void pump() {
}

static std::string leftovers() {
	HidStandin_report report;
	std::string found;

	HidStandin_reset();
	report = HidStandin_getReport();
	if (report.liveObjects != 0 || report.overReleases != 0 || report.misuses != 0) {
		found = std::string("CF objects leaked or misused: ") + HidStandin_lastProblem();
	}
	if (allocHooks_liveBlocks() != 0) {
		found += "heap blocks left after shutdown";
	}
	HidStandin_clearReport();
	return found;
}

const ContractPlatform contractPlatform = {
	"HID",
	{ false, true, true, true },
	reset, plug, unplug, setButton, setAxis, pump, leftovers,
};
