/* Recorder, helpers and fixture of the HID backend tests. */
#include "hid_fixture.h"

#include <cmath>

std::vector<Event> Recorder::events;
std::function<void(const Event &)> Recorder::onEvent;

/* Events compare without their timestamps, which only the timestamp test looks at. */
bool operator==(const Event & left, const Event & right) {
	return left.kind == right.kind && left.deviceID == right.deviceID && left.number == right.number
		&& left.value == right.value && left.lastValue == right.lastValue;
}

/* Prints an event for assertion messages. */
std::ostream & operator<<(std::ostream & out, const Event & event) {
	static const char * const names[] = {"attach", "remove", "down", "up", "axis"};

	out << names[(int) event.kind] << "(device " << event.deviceID;
	switch (event.kind) {
		case Kind::attach: out << ", " << event.number << " buttons, " << event.value << " axes"; break;
		case Kind::remove: break;
		case Kind::down:
		case Kind::up: out << ", button " << event.number; break;
		case Kind::axis: out << ", axis " << event.number << ", " << event.lastValue << " -> " << event.value; break;
	}
	return out << ")";
}

/* An expected attachment. */
Event attachEvent(uint32_t deviceID, uint32_t numButtons, uint32_t numAxes) {
	return Event{Kind::attach, deviceID, numButtons, (float) numAxes, 0, 0};
}

/* An expected removal. */
Event removeEvent(uint32_t deviceID) {
	return Event{Kind::remove, deviceID, 0, 0, 0, 0};
}

/* An expected press. */
Event downEvent(uint32_t deviceID, uint32_t buttonID) {
	return Event{Kind::down, deviceID, buttonID, 0, 0, 0};
}

/* An expected release. */
Event upEvent(uint32_t deviceID, uint32_t buttonID) {
	return Event{Kind::up, deviceID, buttonID, 0, 0, 0};
}

/* An expected axis movement. */
Event axisEvent(uint32_t deviceID, uint32_t axisID, float value, float lastValue) {
	return Event{Kind::axis, deviceID, axisID, value, lastValue, 0};
}

/* Records one event, then runs the test's action for it. */
static void record(const Event & event) {
	Recorder::events.push_back(event);
	if (Recorder::onEvent) {
		Recorder::onEvent(event);
	}
}

/* Attach callback: records the counts. */
static void onAttach(struct Gamepad_device * device, void * context) {
	EXPECT_EQ(&Recorder::events, context);
	record(attachEvent(device->deviceID, device->numButtons, device->numAxes));
}

/* Remove callback. */
static void onRemove(struct Gamepad_device * device, void * context) {
	EXPECT_EQ(&Recorder::events, context);
	record(removeEvent(device->deviceID));
}

/* Button-down callback. */
static void onDown(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	EXPECT_EQ(&Recorder::events, context);
	record(Event{Kind::down, device->deviceID, buttonID, 0, 0, timestamp});
}

/* Button-up callback. */
static void onUp(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	EXPECT_EQ(&Recorder::events, context);
	record(Event{Kind::up, device->deviceID, buttonID, 0, 0, timestamp});
}

/* Axis callback: an axis value must always be finite. */
static void onAxis(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context) {
	EXPECT_EQ(&Recorder::events, context);
	EXPECT_TRUE(std::isfinite(value)) << "axis " << axisID << " got " << value;
	record(Event{Kind::axis, device->deviceID, axisID, value, lastValue, timestamp});
}

/* Registers the five recording callbacks, each with the event list as context. */
void Recorder::install() {
	Gamepad_deviceAttachFunc(onAttach, &events);
	Gamepad_deviceRemoveFunc(onRemove, &events);
	Gamepad_buttonDownFunc(onDown, &events);
	Gamepad_buttonUpFunc(onUp, &events);
	Gamepad_axisMoveFunc(onAxis, &events);
}

/* See hid_fixture.h. */
void runLoop() {
	HidStandin_runLoopRunOnce();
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
void expectCleanStop() {
	HidStandin_report cf;

	Recorder::onEvent = nullptr;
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
	HidStandin_runLoopRunOnce();
	HidStandin_reportValue(device, 1, 1, 4, 0);
	HidStandin_runLoopRunOnce();
	Gamepad_detectDevices();
	Gamepad_processEvents();
	Gamepad_shutdown();
	HidStandin_reset();
	HidStandin_clearReport();
}

/* Every test starts stopped, with an empty stand-in, no halt and the recorder installed. */
void HidTest::SetUp() {
	Recorder::onEvent = nullptr;
	Gamepad_shutdown();
	warmUpQueues();
	HidStandin_reset();
	HidStandin_clearReport();
	Gamepad_deliveryHalted = false;
	Recorder::events.clear();
	Recorder::install();
	allocHooks_reset();
}

/* Every test ends with a clean stop. */
void HidTest::TearDown() {
	expectCleanStop();
	Gamepad_deliveryHalted = false;
}
