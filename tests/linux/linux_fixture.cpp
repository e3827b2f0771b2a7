/* The Linux fixture: recorded events as lines, node builders. */
#include "linux_fixture.h"

#include <stdio.h>

#include "Gamepad_devices.h"

std::string axisLine(int device, int axis, float value, float lastValue) {
	char text[96];

	snprintf(text, sizeof(text), "axis d%d a%d %.9g <- %.9g", device, axis, (double) value,
		(double) lastValue);
	return text;
}

Lines attachedNames;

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
	Gamepad_deviceAttachFunc(recordAttachAndName, NULL);
	attachedNames.clear();
	startCounting();
	onRecordedEvent = [this](const RecordedEvent & event, struct Gamepad_device * device) {
		record(event, device);
	};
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
	events.clear();
	timestamps.clear();
}

void LinuxTest::TearDown() {
	afterEvent = nullptr;
	Gamepad_shutdown();
	EXPECT_EQ(0, fakeKernel_openDescriptors()) << "descriptors left open after shutdown";
	EXPECT_EQ(0, fakeKernel_badDescriptorCalls()) << "calls on descriptors that were not open";
	Gamepad_deliveryHalted = false;
	removeEventRecorder();
}

int LinuxTest::relative(uint32_t deviceID) {
	if (!haveFirstID) {
		firstID = deviceID;
		haveFirstID = true;
	}
	return (int) (deviceID - firstID);
}

Lines LinuxTest::takeEvents() {
	Lines taken;

	taken.swap(events);
	timestamps.clear();
	recordedEvents.clear();
	return taken;
}

void LinuxTest::restart() {
	Gamepad_shutdown();
	fakeKernel_reset();
	haveFirstID = false;
	takeEvents();
	clearEvents();
	startCounting();
}

Lines LinuxTest::listedNames() {
	Lines names;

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

void LinuxTest::sync(unsigned int number, long seconds, long microseconds) {
	fakeKernel_event(number, EV_SYN, SYN_REPORT, 0, seconds, microseconds);
}

/* The line of one notification; an attach also names the device. */
void LinuxTest::record(const RecordedEvent & event, struct Gamepad_device * device) {
	std::string line;
	std::string who = "d" + std::to_string(relative(event.deviceID));

	switch (event.kind) {
	case EventKind::attach:
		line = "attach " + who + " \"" + device->description + "\" b" +
			std::to_string(device->numButtons) + " a" + std::to_string(device->numAxes);
		break;
	case EventKind::remove: line = "remove " + who; break;
	case EventKind::down: line = "down " + who + " b" + std::to_string(event.number); break;
	case EventKind::up: line = "up " + who + " b" + std::to_string(event.number); break;
	case EventKind::axis:
		line = axisLine(relative(event.deviceID), (int) event.number, event.value, event.lastValue);
		break;
	}
	events.push_back(line);
	timestamps.push_back(event.timestamp);
	if (afterEvent) {
		afterEvent(line);
	}
}
