/* Helpers and fixture of the HID backend tests. */
#include "hid_fixture.h"

#include <cmath>

/* See hid_fixture.h. */
void runLoop() {
	HidStandin_runManagerModesOnce();
}

/* See hid_fixture.h. */
int addPad(const char * descriptor, const char * product, int32_t vendorID, int32_t productID) {
	int device = HidStandin_addDevice(vendorID, productID, product, descriptor);

	EXPECT_NE(0, device) << "bad descriptor " << descriptor;
	return device;
}

/* See hid_fixture.h. */
void report(int device, uint32_t cookie, int64_t value, uint64_t timestamp, int64_t length) {
	EXPECT_EQ(1, HidStandin_reportValue(device, cookie, value, length, timestamp)) << "no element with cookie " << cookie;
}

/* See hid_fixture.h. */
void announce() {
	Gamepad_detectDevices();
	recordedEvents.clear();
}

/* See hid_fixture.h. */
uint32_t attachPad(int * device, const char * descriptor) {
	uint32_t count = Gamepad_numDevices();

	*device = addPad(descriptor);
	runLoop();
	EXPECT_EQ(count + 1, Gamepad_numDevices());
	Gamepad_detectDevices();
	return count < Gamepad_numDevices() ? Gamepad_deviceAtIndex(count)->deviceID : 0;
}

/* An axis value that is not finite is wrong whichever test made it. */
static void expectFiniteAxisValues() {
	for (const RecordedEvent & event : recordedEvents) {
		if (event.kind == EventKind::axis) {
			EXPECT_TRUE(std::isfinite(event.value)) << event;
		}
	}
}

/* See hid_fixture.h. */
void expectCleanStop() {
	HidStandin_report cf;

	onRecordedEvent = nullptr;
	expectFiniteAxisValues();
	Gamepad_shutdown();
	HidStandin_reset();
	cf = HidStandin_getReport();
	EXPECT_EQ(0, cf.liveObjects) << "CF objects leaked; last problem: " << HidStandin_lastProblem();
	EXPECT_EQ(0, cf.overReleases) << "CF objects released too often; last problem: " << HidStandin_lastProblem();
	EXPECT_EQ(0, cf.misuses) << "CF objects misused; last problem: " << HidStandin_lastProblem();
	EXPECT_EQ(0, allocHooks_liveBlocks()) << "heap blocks left after shutdown";
	HidStandin_clearReport();
	allocHooks_reset();
}

/* See hid_fixture.h. */
void warmUpQueues() {
	static bool warm = false;
	int device;

	if (warm) {
		return;
	}
	warm = true;
	/* The backend reads the time base once per process, at the first value. */
	HidStandin_setTimebase(TEST_TIMEBASE_NUMER, TEST_TIMEBASE_DENOM);
	Gamepad_init();
	device = HidStandin_addDevice(1, 1, "warm-up", "buttons:1");
	HidStandin_runManagerModesOnce();
	Gamepad_detectDevices();
	HidStandin_reportValue(device, 1, 1, 4, 0);
	HidStandin_runManagerModesOnce();
	Gamepad_processEvents();
	Gamepad_shutdown();
	HidStandin_reset();
	HidStandin_clearReport();
}

/* Every test starts stopped, with an empty stand-in, no halt and the recorder installed. */
void HidTest::SetUp() {
	onRecordedEvent = nullptr;
	Gamepad_shutdown();
	warmUpQueues();
	HidStandin_reset();
	HidStandin_clearReport();
	Gamepad_deliveryHalted = false;
	installEventRecorder();
	allocHooks_reset();
}

/* Every test ends with a clean stop. */
void HidTest::TearDown() {
	expectCleanStop();
	Gamepad_deliveryHalted = false;
}
