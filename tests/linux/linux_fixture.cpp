/* The Linux fixture: the shared recorder with each attach's description, node builders. */
#include "linux_fixture.h"

#include "Gamepad_devices.h"

// Sets up and takes down the state the Linux tests share: the fake kernel, the recorder's
// callbacks, the recorded names and the identifier base. Test bodies add nodes and queue events
// through the builders, then call the backend, whose callbacks fill recordedEvents and this list.
// Both are process-wide, so they are cleared for each case and again by restart().
Names attachedNames;

/* The shared attach recorder, with the description kept. */
static void recordAttachAndName(struct Gamepad_device * device, void * context) {
	attachedNames.push_back(device->description);
	recordDeviceAttach(device, context);
}

/* Takes one identifier from the counter, so the next device announced has
   the one after it. */
void LinuxTest::startCounting() {
	baseID = Gamepad_newDeviceID() + 1;
}

void LinuxTest::SetUp() {
	fakeKernel_reset();
	Gamepad_deliveryHalted = false;
	installEventRecorder();
	// Set after installEventRecorder() so that this attach callback is the one in force.
	Gamepad_deviceAttachFunc(recordAttachAndName, NULL);
	attachedNames.clear();
	startCounting();
}

void LinuxTest::TearDown() {
	// Comes first because the reaction may refer to locals of the test body, which no longer
	// exist.
	onRecordedEvent = nullptr;
	Gamepad_shutdown();
	EXPECT_EQ(0, fakeKernel_openDescriptors()) << "descriptors left open after shutdown";
	EXPECT_EQ(0, fakeKernel_badDescriptorCalls()) << "calls on descriptors that were not open";
	Gamepad_deliveryHalted = false;
	removeEventRecorder();
}

Events LinuxTest::withIDs(Events numbered) const {
	for (RecordedEvent & event : numbered) {
		event = withIDs(event);
	}
	return numbered;
}

RecordedEvent LinuxTest::withIDs(RecordedEvent numbered) const {
	numbered.deviceID = id(numbered.deviceID);
	return numbered;
}

void LinuxTest::clearEvents() {
	recordedEvents.clear();
	attachedNames.clear();
}

// The backend stops before the reset, while the fake kernel still knows its descriptors. The
// callbacks are not registered again, and neither onRecordedEvent nor Gamepad_deliveryHalted is
// touched.
void LinuxTest::restart() {
	Gamepad_shutdown();
	fakeKernel_reset();
	clearEvents();
	startCounting();
}

Names LinuxTest::listedNames() {
	Names names;
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		names.push_back(Gamepad_deviceAtIndex(index)->description);
	}
	return names;
}

void LinuxTest::addGamepad(unsigned int number, const char * name,
	std::initializer_list<int> keys, std::initializer_list<AbsAxis> axes, uint16_t vendor,
	uint16_t product) {
	fakeKernel_addNode(number, name, vendor, product);
	for (int key : keys) {
		fakeKernel_addKey(number, key);
	}
	for (const AbsAxis & axis : axes) {
		fakeKernel_addAbs(number, axis.code, axis.minimum, axis.maximum, axis.value);
	}
}

void LinuxTest::addStandardPad(unsigned int number, const char * name) {
	addGamepad(number, name, {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST},
		{{ABS_X, -127, 127, 0}, {ABS_Y, -127, 127, 0}, {ABS_HAT0X, -1, 1, 0},
		 {ABS_HAT0Y, -1, 1, 0}});
}

void LinuxTest::send(unsigned int number, int type, int code, int32_t value, long seconds,
	long microseconds) {
	fakeKernel_event(number, type, code, value, seconds, microseconds);
}

// Queued events become readable only once a report like this closes their packet.
void LinuxTest::sync(unsigned int number, long seconds, long microseconds) {
	fakeKernel_event(number, EV_SYN, SYN_REPORT, 0, seconds, microseconds);
}
