/* The two HID queues: order, independence, draining and purging. */
#include "hid_fixture.h"

/* Its own suite, so that a run names the file a failure comes from. */
class HidQueue : public HidTest {};

/* Values that arrive between two drains all come out of the next one, in arrival order, and only once. */
TEST_F(HidQueue, InputQueueDeliversInArrivalOrderOnce) {
	Gamepad_init();
	int pad = addPad("buttons:2 axis:0:255");
	runLoop();
	announce();
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents) << "an empty drain makes no callbacks";

	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(pad, 2, 1);
	report(pad, 3, 0);
	report(pad, 1, 1);
	report(pad, 2, 0);
	runLoop();
	Gamepad_processEvents();
	Gamepad_processEvents();
	EXPECT_EQ((Events{downEvent(id, 1), axisEvent(id, 0, -1.0f, 0.0f), downEvent(id, 0), upEvent(id, 1)}), recordedEvents);
}

/* No input of a device comes before its attachment: until then it only
   changes the state, which is reported right after the attachment, buttons
   held then axes away from 0, with the time of the newest value; a press and
   release before the attachment are never reported. Later input is queued. */
TEST_F(HidQueue, InputBeforeTheAttachmentIsReportedAsTheStateRightAfterIt) {
	Gamepad_init();
	int pad = addPad("buttons:3 axis:0:255 hat axis:-10:10");
	runLoop();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(pad, 3, 1, 100);
	report(pad, 2, 1, 200);
	report(pad, 2, 0, 300);
	report(pad, 4, 255, 400);
	report(pad, 5, 2, 500);  // the hat: right
	report(pad, 6, 0, 600);  // the middle of -10..10: at rest
	runLoop();
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents) << "input before the attachment";
	Gamepad_detectDevices();
	Events expected{attachEvent(id, 3, 4), downEvent(id, 2), axisEvent(id, 0, 1, 0), axisEvent(id, 1, 1, 0)};
	EXPECT_EQ(expected, recordedEvents);
	for (size_t index = 1; index < recordedEvents.size(); index++) {
		EXPECT_DOUBLE_EQ(600.0 * TEST_TIMEBASE_NUMER / TEST_TIMEBASE_DENOM * 1e-9, recordedEvents[index].timestamp);
	}
	report(pad, 3, 0);
	report(pad, 5, 8);
	runLoop();
	Gamepad_detectDevices();
	Gamepad_processEvents();
	expected.insert(expected.end(), {upEvent(id, 2), axisEvent(id, 1, 0, 1)});
	EXPECT_EQ(expected, recordedEvents);
}

/* Removing a device whose events sit at positions 0, 1 and 3 of five leaves the other two, in order. */
TEST_F(HidQueue, PurgeKeepsTheOrderOfTheRest) {
	Gamepad_init();
	int first = addPad("buttons:3");
	int second = addPad("buttons:3");
	runLoop();
	announce();
	uint32_t firstID = Gamepad_deviceAtIndex(0)->deviceID;
	uint32_t secondID = Gamepad_deviceAtIndex(1)->deviceID;
	report(first, 1, 1);
	report(first, 2, 1);
	report(second, 1, 1);
	report(first, 3, 1);
	report(second, 2, 1);
	runLoop();
	HidStandin_unplug(first);
	runLoop();
	Gamepad_processEvents();
	EXPECT_EQ((Events{removeEvent(firstID), downEvent(secondID, 0), downEvent(secondID, 1)}), recordedEvents);
}

/* A device matched and removed before detection: a removal notification and never an attachment. */
TEST_F(HidQueue, DeviceRemovedBeforeDetectionIsNeverAnnounced) {
	Gamepad_init();
	int pad = addPad("buttons:1");
	runLoop();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	HidStandin_unplug(pad);
	runLoop();
	Gamepad_detectDevices();
	EXPECT_EQ(Events{removeEvent(id)}, recordedEvents);
	EXPECT_EQ(0u, Gamepad_numDevices());
}

/* A processEvents made from inside its own callback returns at once; the outer drain goes on. */
TEST_F(HidQueue, NestedProcessEventsReturnsAtOnce) {
	Gamepad_init();
	int pad = addPad("buttons:3");
	runLoop();
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	for (uint32_t cookie = 1; cookie <= 3; cookie++) {
		report(pad, cookie, 1);
	}
	runLoop();
	size_t seenInside = 0;
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.number == 0) {
			Gamepad_processEvents();
			seenInside = recordedEvents.size();
		}
	};
	Gamepad_processEvents();
	EXPECT_EQ(1u, seenInside) << "the nested call delivered something";
	EXPECT_EQ((Events{downEvent(id, 0), downEvent(id, 1), downEvent(id, 2)}), recordedEvents);
}

/* The axis value the backend makes of v on a 0..255 axis. */
static float onByteAxis(int64_t v) {
	float ratio = (float) v / 255.0f;
	return (ratio + ratio) - 1.0f;
}

/* The system's value queue holds 20 values and drops the newest when full:
   after its run the backend reads the device's real state and tells what
   the queue lost, here a stick's last positions and a press; a state that
   is already right is told nothing. */
TEST_F(HidQueue, ValuesLostFromAFullQueueAreTakenFromTheDevice) {
	Gamepad_init();
	int pad = addPad("axis:0:255 buttons:1");
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	for (int64_t value = 1; value <= 24; value++) {
		report(pad, 1, value * 10, (uint64_t) value);
	}
	report(pad, 2, 1, 25);
	Gamepad_processEvents();
	ASSERT_EQ(22u, recordedEvents.size()) << "20 values through the queue, then what it dropped";
	EXPECT_EQ(axisEvent(id, 0, onByteAxis(200), onByteAxis(190)), recordedEvents[19]);
	EXPECT_EQ(axisEvent(id, 0, onByteAxis(240), onByteAxis(200)), recordedEvents[20]);
	EXPECT_EQ(downEvent(id, 0), recordedEvents[21]);
	EXPECT_DOUBLE_EQ((double) (25u * TEST_TIMEBASE_NUMER / TEST_TIMEBASE_DENOM) * 1e-9, recordedEvents[21].timestamp)
		<< "the time of the value the device holds";
	recordedEvents.clear();
	Gamepad_processEvents();
	Gamepad_detectDevices();
	EXPECT_EQ(Events{}, recordedEvents);
}

/* The same for a hat: its last position, lost from the full queue, is read
   from the device and told as the halves that differ from the state. */
TEST_F(HidQueue, AHatPositionLostFromAFullQueueIsTakenFromTheDevice) {
	Gamepad_init();
	int pad = addPad("hat:0:7");
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	for (int64_t value = 1; value <= 20; value++) {
		report(pad, 1, value % 2 == 1 ? 2 : 6, (uint64_t) value);  // right, left, ...
	}
	report(pad, 1, 4, 21);  // down, dropped by the queue
	Gamepad_processEvents();
	ASSERT_EQ(22u, recordedEvents.size()) << "20 values through the queue, then the lost one";
	EXPECT_EQ(axisEvent(id, 0, -1, 1), recordedEvents[19]);
	EXPECT_EQ(axisEvent(id, 0, 0, -1), recordedEvents[20]);
	EXPECT_EQ(axisEvent(id, 1, 1, 0), recordedEvents[21]);
	recordedEvents.clear();
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents) << "a hat already right is told nothing";
}

/* What a pad held before the system matched it (no value of it was ever
   queued) shows right after its attachment; a hat without a null state
   resting at 15 reads centred, so it tells nothing. */
TEST_F(HidQueue, StateHeldBeforeTheMatchShowsAfterTheAttach) {
	Gamepad_init();
	int pad = addPad("buttons:2 hat:0:7 axis:0:255");
	report(pad, 2, 1, 5);
	report(pad, 3, 15, 6);
	report(pad, 4, 255, 7);
	Gamepad_detectDevices();
	ASSERT_EQ(1u, Gamepad_numDevices());
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	EXPECT_EQ((Events{attachEvent(id, 2, 3), downEvent(id, 1), axisEvent(id, 2, 1, 0)}), recordedEvents);
}
