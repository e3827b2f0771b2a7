/* Polling on Linux: changes with the events' timestamps, autorepeat, resynchronisation, read
   errors. */
#include "linux_fixture.h"

#include <errno.h>

namespace {

// Drives Gamepad_processEvents() over the fake kernel and checks what reaches the callbacks:
// order, timestamps, recovery from dropped events, removal, and how many polls and reads a call
// costs. Every case starts with one standard pad, attached and with its attach events forgotten. A
// case queues input with send() and closes it with sync(), polls, and compares recordedEvents with
// the expected list. Pads added later must go through Gamepad_detectDevices() before polling
// covers them.
class LinuxPolling : public LinuxTest {
protected:
	void SetUp() override {
		// Must run first: it resets the fake kernel, which would take an added node away.
		LinuxTest::SetUp();
		addStandardPad(0, "Pad");
		Gamepad_init();
		clearEvents();
	}
};

TEST_F(LinuxPolling, ButtonsAndAxesAreReportedInEventOrderWithTheirTimestamps) {
	send(0, EV_KEY, BTN_NORTH, 1, 10, 500000);
	// Beyond the axis maximum of 127, so it is limited and reported as 1.
	send(0, EV_ABS, ABS_X, 255, 10, 500000);
	sync(0, 10, 500000);
	send(0, EV_KEY, BTN_SOUTH, 1, 10, 750000);
	send(0, EV_KEY, BTN_NORTH, 0, 11, 250);
	send(0, EV_ABS, ABS_HAT0Y, 1, 11, 250);
	sync(0, 11, 250);

	Gamepad_processEvents();

	EXPECT_EQ((Events{downEvent(id(0), 2), axisEvent(id(0), 0, 1, 0), downEvent(id(0), 0),
		upEvent(id(0), 2), axisEvent(id(0), 3, 1, 0)}), recordedEvents);
	// An event carries its own time, seconds plus microseconds / 1000000, not that of its report:
	// SOUTH has 10.75 although its report closes at 11.00025. The times are compared separately
	// because the event builders take none.
	const double expectedTimes[] = {10.5, 10.5, 10.75, 11.00025, 11.00025};
	ASSERT_EQ(5u, recordedEvents.size());
	for (size_t index = 0; index < 5; index++) {
		EXPECT_DOUBLE_EQ(expectedTimes[index], recordedEvents[index].timestamp) << "event " << index;
	}
	EXPECT_TRUE(device(0)->buttonStates[0]);
	EXPECT_FALSE(device(0)->buttonStates[2]);
}

// Of all that is queued, just the first press of SOUTH and its release change known state, so two
// events come out.
TEST_F(LinuxPolling, RepeatsUnchangedValuesAndUnknownCodesAreNotReported) {
	send(0, EV_KEY, BTN_EAST, 2);   // a repeat is never a press, even of a button known as released
	send(0, EV_KEY, BTN_SOUTH, 1);
	send(0, EV_KEY, BTN_SOUTH, 2);  // autorepeat
	send(0, EV_KEY, BTN_SOUTH, 2);
	send(0, EV_KEY, BTN_SOUTH, 1);  // already pressed
	send(0, EV_ABS, ABS_X, 0);      // normalises to -1, the current value
	send(0, EV_ABS, ABS_HAT0X, 0);
	send(0, EV_KEY, BTN_TL, 1);     // not a button of this device
	send(0, EV_ABS, ABS_RZ, 7);     // not an axis of this device
	send(0, EV_REL, REL_X, 3);
	send(0, EV_KEY, BTN_SOUTH, 0);
	sync(0);

	Gamepad_processEvents();

	EXPECT_EQ((Events{downEvent(id(0), 0), upEvent(id(0), 0)}), recordedEvents);
}

TEST_F(LinuxPolling, NothingPendingMeansNoCallbacksAndTheDeviceStays) {
	Gamepad_processEvents();
	Gamepad_processEvents();

	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_EQ(1u, Gamepad_numDevices());
}

TEST_F(LinuxPolling, EverythingPendingIsReadInOneCall) {
	// Far more than one read returns, so the node is read until EAGAIN; a
	// device with many controls gets a kernel buffer that large.
	fakeKernel_setBufferSize(0, 512);
	// 150 rounds of three events make 450, which fit in the buffer of 512 without a drop. Two of
	// each three are reported, so indices 298 and 299 are the last round's press and release.
	for (int round = 0; round < 150; round++) {
		send(0, EV_KEY, BTN_EAST, 1);
		send(0, EV_KEY, BTN_EAST, 0);
		sync(0);
	}

	Gamepad_processEvents();

	ASSERT_EQ(300u, recordedEvents.size());
	EXPECT_EQ(downEvent(id(0), 1), recordedEvents[298]);
	EXPECT_EQ(upEvent(id(0), 1), recordedEvents[299]);
}

// After SYN_DROPPED, events are ignored up to the next SYN_REPORT; then the full state is queried
// and compared with the record. The differences come out as ordinary events, buttons first and
// then axes, each in index order.
TEST_F(LinuxPolling, DroppedEventsAreResynchronisedFromTheFullState) {
	send(0, EV_KEY, BTN_SOUTH, 1, 5, 0);
	sync(0, 5, 0);
	Gamepad_processEvents();
	clearEvents();

	// The kernel lost events: SOUTH was released, WEST pressed, X moved, nothing queued for them.
	send(0, EV_SYN, SYN_DROPPED, 0, 6, 0);
	// Part of the broken report: discarded, though the state keeps it.
	send(0, EV_KEY, BTN_NORTH, 1, 6, 0);
	fakeKernel_setState(0, EV_KEY, BTN_SOUTH, 0);
	fakeKernel_setState(0, EV_KEY, BTN_WEST, 1);
	fakeKernel_setState(0, EV_ABS, ABS_X, 255);
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, takeRecordedEvents()) << "nothing before the report that ends the drop";

	// What follows that report is older than the state read after it: only the state counts.
	sync(0, 7, 0);
	// Y moves to its end and back before the query, so the queried state shows no change.
	// Replaying these two events would report a movement that the state has already absorbed.
	send(0, EV_ABS, ABS_Y, 255, 7, 5);
	send(0, EV_ABS, ABS_Y, 0, 7, 5);
	sync(0, 7, 5);
	Gamepad_processEvents();
	EXPECT_EQ((Events{upEvent(id(0), 0), downEvent(id(0), 2), downEvent(id(0), 3),
		axisEvent(id(0), 0, 1, 0)}), recordedEvents);
	for (const RecordedEvent & event : recordedEvents) {
		EXPECT_EQ(7.0, event.timestamp) << "the time of the report that ended the drop";
	}
	clearEvents();

	// Events after the resynchronisation are handled as usual again.
	send(0, EV_ABS, ABS_Y, 255, 8, 0);
	sync(0, 8, 0);
	Gamepad_processEvents();
	EXPECT_EQ((Events{axisEvent(id(0), 1, 1, 0)}), recordedEvents);
	ASSERT_EQ(1u, recordedEvents.size());
	EXPECT_EQ(8.0, recordedEvents[0].timestamp);
}

TEST_F(LinuxPolling, OverflowEndsInTheKernelsStateAndLaterEventsStillCount) {
	// A large buffer, so that the first read takes a press and leaves its release in the kernel.
	fakeKernel_setBufferSize(0, 512);
	// The 512th event fills the buffer and leaves SYN_DROPPED with the newest value; the remaining
	// 88 are queued after it. The last value is 599 % 256 = 87, which normalises to about 0.685.
	for (int value = 0; value < 600; value++) {
		send(0, EV_ABS, ABS_X, value % 256, 2, 0);
	}
	sync(0, 2, 0);
	for (int value = 0; value < 30; value++) {
		send(0, EV_ABS, ABS_Y, value, 3, 0);
		sync(0, 3, 0);
	}
	send(0, EV_KEY, BTN_SOUTH, 1, 4, 0);
	sync(0, 4, 0);
	send(0, EV_KEY, BTN_SOUTH, 0, 4, 1);
	sync(0, 4, 1);
	// Sent while the differences are reported: newer than the state read, so it counts.
	uint32_t pad = id(0);
	// X differs once during the resynchronisation, so this press is sent once, after the state was
	// read. It must survive the discarding of older events and be reported in the same call.
	onRecordedEvent = [pad](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::axis && event.deviceID == pad && event.number == 0) {
			send(0, EV_KEY, BTN_EAST, 1, 5, 0);
			sync(0, 5, 0);
		}
	};

	Gamepad_processEvents();

	float x = (float) ((599 % 256 + 127) * 2.0 / 254.0 - 1.0);
	float y = (float) ((29 + 127) * 2.0 / 254.0 - 1.0);
	EXPECT_EQ((Events{axisEvent(id(0), 0, x, 0), axisEvent(id(0), 1, y, 0), downEvent(id(0), 1)}),
		recordedEvents) << "the press and release read before the query are not replayed";
	EXPECT_FALSE(device(0)->buttonStates[0]) << "SOUTH is released in the kernel";
}

// An interrupted read is repeated within the same call, so the press still arrives. With the other
// errors the device is removed, its descriptor is closed, and the press waiting in its queue is
// never reported.
TEST_F(LinuxPolling, ReadErrorsRemoveTheDeviceExceptInterruptions) {
	struct Case {
		const char * what;
		int error;
		bool removed;
	};
	const Case table[] = {
		{"interrupted read is retried", EINTR, false},
		{"device gone", ENODEV, true},
		{"input/output error", EIO, true},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		addStandardPad(0, "Pad");
		Gamepad_init();
		clearEvents();
		// Taken with the pad open, so that a removal must lower the count by exactly one.
		int descriptorsBefore = fakeKernel_openDescriptors();

		send(0, EV_KEY, BTN_SOUTH, 1);
		sync(0);
		fakeKernel_failNextRead(0, row.error);
		Gamepad_processEvents();

		if (row.removed) {
			EXPECT_EQ((Events{removeEvent(id(0))}), recordedEvents);
			EXPECT_EQ(0u, Gamepad_numDevices());
			EXPECT_EQ(descriptorsBefore - 1, fakeKernel_openDescriptors()) << "descriptor closed";
		} else {
			EXPECT_EQ((Events{downEvent(id(0), 0)}), recordedEvents);
			EXPECT_EQ(1u, Gamepad_numDevices());
		}
	}
}

// The pads on either side of the missing one are still read in the same call, and events come in
// list order. During the removal callback the list still has three entries; the record leaves it
// afterwards.
TEST_F(LinuxPolling, UnpluggedDeviceIsRemovedOnceInsideProcessEvents) {
	addStandardPad(1, "Second");
	addStandardPad(2, "Third");
	Gamepad_detectDevices();
	clearEvents();

	send(0, EV_KEY, BTN_SOUTH, 1);
	sync(0);
	send(2, EV_KEY, BTN_EAST, 1);
	sync(2);
	fakeKernel_removeNode(1);
	bool listedDuringRemoval = false;
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
		if (event == removeEvent(id(1))) {
			listedDuringRemoval = Gamepad_numDevices() == 3 &&
				Gamepad_deviceAtIndex(1) != nullptr &&
				Gamepad_deviceAtIndex(1)->deviceID == id(1);
		}
	};
	Gamepad_processEvents();

	EXPECT_EQ((Events{downEvent(id(0), 0), removeEvent(id(1)), downEvent(id(2), 1)}),
		takeRecordedEvents());
	EXPECT_TRUE(listedDuringRemoval)
		<< "the record is complete and listed during its removal callback";
	EXPECT_EQ((Names{"Pad", "Third"}), listedNames());

	// Detection also finds the node gone, but it must not announce the removal again.
	Gamepad_detectDevices();
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents) << "no second removal";
}

TEST_F(LinuxPolling, NoAllocationWhilePolling) {
	addStandardPad(1, "Second");
	addStandardPad(2, "Third");
	Gamepad_detectDevices();
	clearEvents();
	// Changes, a resynchronisation and a removal: none of them may allocate.
	fakeKernel_setBufferSize(0, 256);
	// Round 0 repeats the resting values and reports nothing. Each of the other 39 changes the
	// button and the axis, which makes 78 events; the resynchronised press is index 78 and the
	// removal index 79, 80 in all.
	for (int round = 0; round < 40; round++) {
		send(0, EV_KEY, BTN_SOUTH, round % 2);
		send(0, EV_ABS, ABS_X, round * 3);
		sync(0);
	}
	send(1, EV_SYN, SYN_DROPPED, 0);
	fakeKernel_setState(1, EV_KEY, BTN_WEST, 1);
	sync(1);
	fakeKernel_removeNode(2);

	allocHooks_reset();
	Gamepad_processEvents();
	// Read straight after the call, before the assertions can allocate anything themselves.
	long allocations = allocHooks_allocations();

	EXPECT_EQ(0, allocations);
	ASSERT_EQ(80u, recordedEvents.size());
	EXPECT_EQ(downEvent(id(1), 3), recordedEvents[78]);
	EXPECT_EQ(removeEvent(id(2)), recordedEvents[79]);
}

TEST_F(LinuxPolling, AnIdleCallAsksTheKernelOnceAndReadsNoNode) {
	addStandardPad(1, "Second");
	addStandardPad(2, "Third");
	Gamepad_detectDevices();
	// Settles whatever the attaches left to do, so that the counts taken below start from an idle
	// state.
	Gamepad_processEvents();
	clearEvents();
	int pollsBefore = fakeKernel_polls();
	int readsBefore = fakeKernel_eventNodeReads();

	Gamepad_processEvents();

	EXPECT_EQ(pollsBefore + 1, fakeKernel_polls());
	EXPECT_EQ(readsBefore, fakeKernel_eventNodeReads());
	EXPECT_EQ(Events{}, recordedEvents);
}

TEST_F(LinuxPolling, OnlyNodesWithInputAreRead) {
	addStandardPad(1, "Second");
	addStandardPad(2, "Third");
	Gamepad_detectDevices();
	Gamepad_processEvents();
	clearEvents();
	send(1, EV_KEY, BTN_EAST, 1);
	sync(1);
	int readsBefore = fakeKernel_eventNodeReads();

	Gamepad_processEvents();

	EXPECT_EQ((Events{downEvent(id(1), 1)}), recordedEvents);
	EXPECT_EQ(readsBefore + 1, fakeKernel_eventNodeReads())
		<< "a read that leaves room in the buffer emptied the queue: no read for EAGAIN";
}

// Without an answer from the poll there is no telling which nodes have input, so each one is read.
// Both presses arrive in this call, and the error removes no device.
TEST_F(LinuxPolling, AFailedReadinessCheckReadsEveryNode) {
	addStandardPad(1, "Second");
	Gamepad_detectDevices();
	Gamepad_processEvents();
	clearEvents();
	send(0, EV_KEY, BTN_SOUTH, 1);
	sync(0);
	send(1, EV_KEY, BTN_WEST, 1);
	sync(1);
	fakeKernel_failNextPoll(ENOMEM);

	Gamepad_processEvents();

	EXPECT_EQ((Events{downEvent(id(0), 0), downEvent(id(1), 3)}), recordedEvents);
	EXPECT_EQ(0, fakeKernel_badDescriptorCalls());
}

// The second pad joins the list after this call has checked which nodes are ready. Its movement
// must still be read before the call returns, even though that check could not cover it.
TEST_F(LinuxPolling, APadAddedByACallbackIsReadInTheSameCall) {
	send(0, EV_KEY, BTN_SOUTH, 1);
	sync(0);
	// The pad moves after its attach, so only reading its node finds that.
	RecordedEvent trigger = downEvent(id(0), 0);
	onRecordedEvent = [trigger](const RecordedEvent & event, struct Gamepad_device *) {
		if (event == trigger) {
			addStandardPad(1, "Second");
			Gamepad_detectDevices();
			send(1, EV_ABS, ABS_X, 127);
			sync(1);
		}
	};

	Gamepad_processEvents();

	EXPECT_EQ((Events{downEvent(id(0), 0), attachEvent(id(1), 4, 4), axisEvent(id(1), 0, 1, 0)}),
		recordedEvents);
	EXPECT_EQ((Names{"Second"}), attachedNames);
}

// The first press calls back in while the second is still to be delivered. The inner call reports
// nothing, so each press is recorded once and in order.
TEST_F(LinuxPolling, NestedProcessEventsReturnsAtOnce) {
	send(0, EV_KEY, BTN_SOUTH, 1);
	send(0, EV_KEY, BTN_EAST, 1);
	sync(0);
	onRecordedEvent = [](const RecordedEvent &, struct Gamepad_device *) { Gamepad_processEvents(); };

	Gamepad_processEvents();

	EXPECT_EQ((Events{downEvent(id(0), 0), downEvent(id(0), 1)}), recordedEvents);
}

}  // namespace
