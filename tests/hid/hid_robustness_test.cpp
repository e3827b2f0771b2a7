/* Sound behaviour where callbacks re-enter the backend, a host halts delivery, or memory runs out. */
#include "hid_fixture.h"

#include <string>

/* Its own suite, so that a run names the file a failure comes from. */
class HidRobustness : public HidTest {};

/* A halt set from a callback stops the drain after that callback; the rest stays queued, in order, for the next call. */
TEST_F(HidRobustness, HaltKeepsTheRestOfTheInputQueue) {
	Gamepad_init();
	int pad = addPad("buttons:5");
	runLoop();
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	for (uint32_t cookie = 1; cookie <= 5; cookie++) {
		report(pad, cookie, 1);
	}
	runLoop();
	onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) { Gamepad_deliveryHalted = event.number == 1; };
	Gamepad_processEvents();
	EXPECT_EQ((Events{downEvent(id, 0), downEvent(id, 1)}), recordedEvents);
	Gamepad_deliveryHalted = false;
	onRecordedEvent = nullptr;
	report(pad, 1, 0);
	runLoop();
	Gamepad_processEvents();
	Gamepad_processEvents();
	EXPECT_EQ((Events{downEvent(id, 0), downEvent(id, 1), downEvent(id, 2), downEvent(id, 3), downEvent(id, 4), upEvent(id, 0)}),
		recordedEvents);
}

/* The same for attachments. */
TEST_F(HidRobustness, HaltKeepsTheRestOfTheDeviceQueue) {
	Gamepad_init();
	for (int pad = 0; pad < 3; pad++) {
		addPad("buttons:1");
	}
	runLoop();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	onRecordedEvent = [](const RecordedEvent &, struct Gamepad_device *) { Gamepad_deliveryHalted = true; };
	Gamepad_detectDevices();
	EXPECT_EQ(Events{attachEvent(id, 1, 0)}, recordedEvents);
	Gamepad_detectDevices();
	EXPECT_EQ(1u, recordedEvents.size()) << "nothing is delivered while the halt stands";
	Gamepad_deliveryHalted = false;
	onRecordedEvent = nullptr;
	Gamepad_detectDevices();
	EXPECT_EQ((Events{attachEvent(id, 1, 0), attachEvent(id + 1, 1, 0), attachEvent(id + 2, 1, 0)}), recordedEvents);
}

/* A callback that lets the run loop remove a device: its undelivered events go, the drain goes on
   with the rest in order, skipping and repeating nothing, also when the event in delivery is the device's. */
TEST_F(HidRobustness, RemovalDuringTheDrain) {
	struct Case { int removedPad; size_t atEvent; };
	const Case cases[] = {{0, 0}, {1, 0}, {0, 2}, {1, 4}};

	for (const Case & item : cases) {
		SCOPED_TRACE(testing::Message() << "removing pad " << item.removedPad << " in the callback of event " << item.atEvent);
		recordedEvents.clear();
		Gamepad_init();
		int pads[2] = {addPad("buttons:3"), addPad("buttons:3")};
		runLoop();
		announce();
		uint32_t ids[2] = {Gamepad_deviceAtIndex(0)->deviceID, Gamepad_deviceAtIndex(1)->deviceID};
		// queue: A0 B0 A1 B1 A2
		const int order[5][2] = {{0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}};
		for (const auto & entry : order) {
			report(pads[entry[0]], entry[1], 1);
		}
		runLoop();
		size_t delivered = 0;
		onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
			if (event.kind != EventKind::remove && delivered++ == item.atEvent) {
				HidStandin_unplug(pads[item.removedPad]);
				runLoop();
			}
		};
		Gamepad_processEvents();
		Events expected;
		for (size_t index = 0; index < 5; index++) {
			int pad = order[index][0];
			if (index <= item.atEvent || pad != item.removedPad) {
				expected.push_back(downEvent(ids[pad], order[index][1] - 1));
			}
			if (index == item.atEvent) {
				expected.push_back(removeEvent(ids[item.removedPad]));
			}
		}
		EXPECT_EQ(expected, recordedEvents);
		EXPECT_EQ(1u, Gamepad_numDevices());
		expectCleanStop();
	}
}

/* Shutdown asked for inside a removal callback still disposes of that device
   before the system lets go of it. The system uses the manager again after
   the callback returns, so the manager is released only at the next call
   into the library made outside any HID callback. */
TEST_F(HidRobustness, ShutdownInsideTheRemovalCallback) {
	Gamepad_init();
	int pad = addPad("buttons:1 axis:0:3");
	addPad("buttons:1");
	runLoop();
	report(pad, 1, 1);
	runLoop();
	onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::remove) {
			Gamepad_shutdown();
			EXPECT_EQ(0u, Gamepad_numDevices());
		}
	};
	HidStandin_unplug(pad);
	runLoop();
	EXPECT_EQ(0, HidStandin_getReport().misuses) << HidStandin_lastProblem();
	EXPECT_EQ(0, HidStandin_valueCallbackRegistered(pad + 1));
	EXPECT_EQ(1u, recordedEvents.size());
	EXPECT_EQ(1, HidStandin_liveManagers()) << "released while the system still used it";
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(0, HidStandin_liveManagers()) << "kept after the next call";
}

/* The same inside the library's own run of its mode, which a detection
   makes: the manager goes once that run is over, before the call returns. */
TEST_F(HidRobustness, ShutdownInsideARemovalTheLibrarysRunHeard) {
	Gamepad_init();
	int pad = addPad("buttons:1");
	addPad("buttons:1");
	Gamepad_detectDevices();
	onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::remove) {
			Gamepad_shutdown();
		}
	};
	HidStandin_unplug(pad);
	Gamepad_detectDevices();
	EXPECT_EQ(0, HidStandin_getReport().misuses) << HidStandin_lastProblem();
	EXPECT_EQ(0, HidStandin_liveManagers());
	EXPECT_EQ(3u, recordedEvents.size());
	EXPECT_EQ(0u, Gamepad_numDevices());
}

/* A removal callback that leaves an exception for the host halts the run:
   the next removal waits in the system for the next call, and is not lost. */
TEST_F(HidRobustness, HaltInARemovalCallbackKeepsTheNextRemovalForTheNextCall) {
	Gamepad_init();
	int pads[2] = {addPad("buttons:1"), addPad("buttons:1")};
	announce();
	uint32_t firstID = Gamepad_deviceAtIndex(0)->deviceID;
	onRecordedEvent = [](const RecordedEvent &, struct Gamepad_device *) { Gamepad_deliveryHalted = true; };
	HidStandin_unplug(pads[0]);
	HidStandin_unplug(pads[1]);
	Gamepad_processEvents();
	EXPECT_EQ(Events{removeEvent(firstID)}, recordedEvents);
	EXPECT_EQ(1u, Gamepad_numDevices());
	Gamepad_deliveryHalted = false;
	Gamepad_detectDevices();
	EXPECT_EQ((Events{removeEvent(firstID), removeEvent(firstID + 1)}), recordedEvents);
	EXPECT_EQ(0u, Gamepad_numDevices());
}

/* A removal callback that lets the run loop run gets no more input of the
   departing device, also input it reported just before it went. */
TEST_F(HidRobustness, RemovalCallbackGetsNoInputOfTheDepartingDevice) {
	int pad;
	int other;
	Gamepad_init();
	uint32_t id = attachPad(&pad, "buttons:2");
	uint32_t otherID = attachPad(&other, "buttons:1");
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::remove) {
			report(other, 1, 1);
			runLoop();
			Gamepad_processEvents();
		}
	};
	report(pad, 2, 1);
	HidStandin_unplug(pad);
	runLoop();
	EXPECT_EQ((Events{attachEvent(id, 2, 0), attachEvent(otherID, 1, 0), removeEvent(id), downEvent(otherID, 0)}),
		recordedEvents);
}

/* A removal callback that lets the run loop remove another device, and one
   that drains the input queue: the departing device's input is already gone. */
TEST_F(HidRobustness, RemovalCallbacksThatReenter) {
	Gamepad_init();
	int pads[3] = {addPad("buttons:1"), addPad("buttons:1"), addPad("buttons:1")};
	runLoop();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(pads[2], 1, 1);
	runLoop();
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::remove && event.deviceID == id) {
			HidStandin_unplug(pads[1]);
			runLoop();
		} else if (event.kind == EventKind::remove && event.deviceID == id + 2) {
			Gamepad_processEvents();
		}
	};
	HidStandin_unplug(pads[0]);
	runLoop();
	EXPECT_EQ((Events{removeEvent(id), removeEvent(id + 1)}), recordedEvents);
	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(id + 2, Gamepad_deviceAtIndex(0)->deviceID);
	HidStandin_unplug(pads[2]);
	runLoop();
	EXPECT_EQ((Events{removeEvent(id), removeEvent(id + 1), removeEvent(id + 2)}), recordedEvents);
	EXPECT_EQ(0u, Gamepad_numDevices());
}

/* Shutdown inside a drain's callback ends the drain; what was left is dropped without a leak. */
TEST_F(HidRobustness, ShutdownInsideDrainCallbacks) {
	Gamepad_init();
	int pad = addPad("buttons:3");
	addPad("buttons:1");
	runLoop();
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	for (uint32_t cookie = 1; cookie <= 3; cookie++) {
		report(pad, cookie, 1);
	}
	runLoop();
	onRecordedEvent = [](const RecordedEvent &, struct Gamepad_device *) { Gamepad_shutdown(); };
	Gamepad_processEvents();
	EXPECT_EQ(Events{downEvent(id, 0)}, recordedEvents);
	expectCleanStop();

	recordedEvents.clear();
	Gamepad_init();
	addPad("buttons:1");
	addPad("buttons:1");
	runLoop();
	onRecordedEvent = [](const RecordedEvent &, struct Gamepad_device *) { Gamepad_shutdown(); };
	Gamepad_detectDevices();
	EXPECT_EQ(1u, recordedEvents.size());
	EXPECT_EQ(0u, Gamepad_numDevices());
}

/* Input that arrives while the state is reported after an attachment (a
   callback lets the run loop run and drains) is told by a further pass:
   what the callbacks told adds up to the state, and nothing comes twice. */
TEST_F(HidRobustness, InputArrivingDuringTheStateReport) {
	// the second event told after the press of button 0 held at the attachment
	struct Case { uint32_t cookie; int64_t value; EventKind kind; uint32_t number; float axisValue; };
	const Case cases[] = {
		{2, 1, EventKind::down, 1, 0},
		{1, 0, EventKind::up, 0, 0},
		{3, 10, EventKind::axis, 0, 1},
	};

	for (const Case & item : cases) {
		SCOPED_TRACE(testing::Message() << "cookie " << item.cookie << " reporting " << item.value);
		recordedEvents.clear();
		Gamepad_init();
		int pad = addPad("buttons:2 axis:0:10");
		runLoop();
		uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
		report(pad, 1, 1);
		runLoop();
		bool reacted = false;
		onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
			if (event.kind == EventKind::down && !reacted) {
				reacted = true;
				report(pad, item.cookie, item.value);
				runLoop();
				Gamepad_processEvents();
			}
		};
		Gamepad_detectDevices();
		RecordedEvent second = item.kind == EventKind::down ? downEvent(id, item.number)
			: item.kind == EventKind::up ? upEvent(id, item.number) : axisEvent(id, item.number, item.axisValue, 0);
		const Events expected{attachEvent(id, 2, 1), downEvent(id, 0), second};
		EXPECT_EQ(expected, recordedEvents);
		onRecordedEvent = nullptr;
		Gamepad_processEvents();
		EXPECT_EQ(expected, recordedEvents) << "told twice";
		expectCleanStop();
	}
}

/* A halt in the attach callback keeps the state report for the next drain,
   ahead of the device's later input. */
TEST_F(HidRobustness, HaltInTheAttachCallbackQueuesTheState) {
	Gamepad_init();
	int pad = addPad("buttons:2 axis:0:10");
	runLoop();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(pad, 2, 1);
	report(pad, 3, 0);
	runLoop();
	onRecordedEvent = [](const RecordedEvent &, struct Gamepad_device *) { Gamepad_deliveryHalted = true; };
	Gamepad_detectDevices();
	EXPECT_EQ(Events{attachEvent(id, 2, 1)}, recordedEvents);
	onRecordedEvent = nullptr;
	Gamepad_deliveryHalted = false;
	report(pad, 2, 0);
	runLoop();
	Gamepad_processEvents();
	EXPECT_EQ((Events{attachEvent(id, 2, 1), downEvent(id, 1), axisEvent(id, 0, -1, 0), upEvent(id, 1)}), recordedEvents);
}

/* detectDevices called from an attach callback delivers what the outer call has not; nothing twice. */
TEST_F(HidRobustness, NestedDetectDevices) {
	Gamepad_init();
	for (int pad = 0; pad < 3; pad++) {
		addPad("buttons:1");
	}
	runLoop();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	onRecordedEvent = [](const RecordedEvent &, struct Gamepad_device *) { Gamepad_detectDevices(); };
	Gamepad_detectDevices();
	Gamepad_detectDevices();
	EXPECT_EQ((Events{attachEvent(id, 1, 0), attachEvent(id + 1, 1, 0), attachEvent(id + 2, 1, 0)}), recordedEvents);
}

/* A scenario run with the n-th heap allocation failing, for every n it reaches: never a crash or a leak,
   and every device that is announced is complete. */
TEST_F(HidRobustness, AllocationFailuresNeverCrashOrLeak) {
	for (long failing = 1; failing < 1000; failing++) {
		SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
		recordedEvents.clear();
		allocHooks_reset();
		allocHooks_failNth(failing);
		Gamepad_init();
		int pads[2] = {addPad("hat axis:0:255 buttons:4", "first"), addPad("axis:-5:5 buttons:2", nullptr)};
		runLoop();
		onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) {
			if (event.kind == EventKind::attach) {
				struct Gamepad_device * device = nullptr;
				for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
					if (Gamepad_deviceAtIndex(index)->deviceID == event.deviceID) {
						device = Gamepad_deviceAtIndex(index);
					}
				}
				ASSERT_NE(nullptr, device);
				EXPECT_NE(nullptr, device->description);
				EXPECT_TRUE(device->numAxes == 0 || device->axisStates != nullptr);
				EXPECT_TRUE(device->numButtons == 0 || device->buttonStates != nullptr);
			}
		};
		Gamepad_detectDevices();
		// a device skipped for want of memory is not listed and hears no values
		const char * const names[2] = {"first", "[Unknown]"};
		for (int pad = 0; pad < 2; pad++) {
			bool listed = false;
			for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
				listed = listed || std::string(names[pad]) == Gamepad_deviceAtIndex(index)->description;
			}
			EXPECT_EQ(listed ? 1 : 0, HidStandin_valueCallbackRegistered(pads[pad])) << "pad " << pad;
		}
		for (int round = 0; round < 3; round++) {
			report(pads[0], 1, round);
			report(pads[0], 2, 100 * round);
			report(pads[0], 3 + round, 1);
			report(pads[1], 1, round);
			report(pads[1], 2, 1);
		}
		runLoop();
		HidStandin_unplug(pads[0]);
		runLoop();
		Gamepad_processEvents();
		bool fired = allocHooks_failureFired() != 0;
		expectCleanStop();
		if (!fired) {
			break;
		}
		ASSERT_LT(failing, 999) << "the scenario never ran without a failure";
	}
}
