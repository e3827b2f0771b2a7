/* Robustness on Linux: halted delivery, operations called from callbacks, running out of memory. */
#include "linux_fixture.h"

#include <errno.h>

/* Halted delivery, callbacks that call back in, out of memory. */
class LinuxRobustness : public LinuxTest {};

namespace {

// Sets the halt flag after the given notification, as the bridge does when Java throws.
std::function<void(const RecordedEvent &, struct Gamepad_device *)> haltAfter(const RecordedEvent & which) {
	// The event is captured by copy, because the returned function runs long after the argument,
	// often a temporary such as downEvent(id(0), 0), is gone.
	return [which](const RecordedEvent & event, struct Gamepad_device *) {
		// Timestamps are not part of the comparison, so an expected event built with timestamp 0
		// still matches one delivered at 3 seconds.
		if (event == which) {
			Gamepad_deliveryHalted = true;
		}
	};
}

// Clears the flag as the bridge does when the application calls in again.
void resume() {
	// Clearing the flag delivers nothing by itself; what was kept comes out at the next library
	// call.
	Gamepad_deliveryHalted = false;
}

// Four changes on two pads are queued and the halt comes after the first. The other three must
// survive a poll made while halted and then arrive in their old order, across both pads.
TEST_F(LinuxRobustness, HaltedPollingKeepsTheRestForTheNextCall) {
	addStandardPad(0, "A");
	addStandardPad(1, "B");
	Gamepad_init();
	clearEvents();
	send(0, EV_KEY, BTN_SOUTH, 1, 3, 0);
	send(0, EV_KEY, BTN_EAST, 1, 3, 10);
	send(0, EV_ABS, ABS_X, 255, 3, 20);
	sync(0, 3, 20);
	send(1, EV_KEY, BTN_WEST, 1, 3, 30);
	sync(1, 3, 30);

	onRecordedEvent = haltAfter(downEvent(id(0), 0));
	Gamepad_processEvents();
	EXPECT_EQ((Events{downEvent(id(0), 0)}), takeRecordedEvents()) << "nothing after the halt";

	// A poll under the halt must neither report the kept events nor lose them; the last poll below
	// still expects all three.
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, takeRecordedEvents()) << "still halted: nothing";

	resume();
	onRecordedEvent = nullptr;
	Gamepad_processEvents();
	EXPECT_EQ((Events{downEvent(id(0), 1), axisEvent(id(0), 0, 1, 0), downEvent(id(1), 3)}), recordedEvents);
	// An assertion, not an expectation, because the next line indexes the list and must not run
	// when it is empty.
	ASSERT_EQ(3u, recordedEvents.size());
	// 3 seconds and 10 microseconds, the time sent with BTN_EAST, make 3.00001. Event equality
	// ignores timestamps, so this needs its own check.
	EXPECT_DOUBLE_EQ(3.00001, recordedEvents[0].timestamp) << "kept events keep their own timestamps";
}

// The halt falls while the pad's state is being compared with the record after lost events, so
// what remains is a set of differences and not a queue of events.
TEST_F(LinuxRobustness, HaltedResynchronisationReportsTheRestLater) {
	addStandardPad(0, "A");
	Gamepad_init();
	clearEvents();
	// SYN_DROPPED tells a reader that events were lost: it has to skip everything up to the next
	// SYN_REPORT and read the device's state again. The changes are therefore set as state below
	// and not sent as events.
	send(0, EV_SYN, SYN_DROPPED, 0);
	fakeKernel_setState(0, EV_KEY, BTN_SOUTH, 1);
	fakeKernel_setState(0, EV_KEY, BTN_WEST, 1);
	fakeKernel_setState(0, EV_ABS, ABS_Y, 255);
	sync(0, 9, 0);

	onRecordedEvent = haltAfter(downEvent(id(0), 0));
	Gamepad_processEvents();
	EXPECT_EQ((Events{downEvent(id(0), 0)}), takeRecordedEvents());

	resume();
	onRecordedEvent = nullptr;
	Gamepad_processEvents();
	// Button 0 was reported before the halt and must not come again. Button 3 (BTN_WEST) and axis
	// 1 (ABS_Y) are left, buttons before axes.
	EXPECT_EQ((Events{downEvent(id(0), 3), axisEvent(id(0), 1, 1, 0)}), recordedEvents);
	ASSERT_EQ(2u, recordedEvents.size());
	// The time of the SYN_REPORT that ended the loss, 9 seconds, still applies although this event
	// is delivered by a later call.
	EXPECT_EQ(9.0, recordedEvents[1].timestamp);
}

TEST_F(LinuxRobustness, HaltedDetectionLeavesTheRestToTheNextDetection) {
	addStandardPad(0, "A");
	addStandardPad(1, "B");
	addStandardPad(2, "C");
	// The reaction has to be in place before Gamepad_init, whose first scan already announces the
	// pads.
	onRecordedEvent = haltAfter(attachEvent(id(0), 4, 4));
	Gamepad_init();
	EXPECT_EQ((Events{attachEvent(id(0), 4, 4)}), recordedEvents) << "the halt stops the first scan";
	EXPECT_EQ((Names{"A"}), attachedNames);
	clearEvents();

	resume();
	// No node has changed since the halted scan, so this detection has to notice by itself that B
	// and C were never announced, and must not announce A twice.
	Gamepad_detectDevices();
	EXPECT_EQ((Events{attachEvent(id(1), 4, 4), attachEvent(id(2), 4, 4)}), recordedEvents);
	EXPECT_EQ((Names{"B", "C"}), attachedNames);
	clearEvents();

	onRecordedEvent = haltAfter(removeEvent(id(0)));
	fakeKernel_removeNode(0);
	fakeKernel_removeNode(1);
	Gamepad_detectDevices();
	EXPECT_EQ((Events{removeEvent(id(0))}), takeRecordedEvents())
		<< "the halt stops the scan after the first removal";

	resume();
	// The removal of B happened before the halted scan and is still owed. C was never unplugged
	// and must stay listed.
	Gamepad_detectDevices();
	EXPECT_EQ((Events{removeEvent(id(1))}), recordedEvents);
	EXPECT_EQ((Names{"C"}), listedNames());
}

// Each row brings the library to a different loop over devices, buttons or axes and shuts it down
// from inside that loop.
TEST_F(LinuxRobustness, ShutdownFromAnyCallbackIsSafe) {
	struct Case {
		const char * what;
		RecordedEvent trigger;  // the notification after which the callback shuts down; A is 0
		std::function<void()> provoke;
	};
	const Case table[] = {
		{"attach during init", attachEvent(0, 4, 4), [] { Gamepad_init(); }},
		{"button down", downEvent(0, 0), [] {
			Gamepad_init();
			send(0, EV_KEY, BTN_SOUTH, 1);
			send(0, EV_KEY, BTN_EAST, 1);
			// More work is waiting behind the trigger, on the same pad and on the other one, so a
			// poll that went on after the shutdown would record another event.
			send(1, EV_KEY, BTN_EAST, 1);
			sync(0);
			sync(1);
			Gamepad_processEvents();
		}},
		{"axis move during resynchronisation", axisEvent(0, 0, 1, 0), [] {
			Gamepad_init();
			send(0, EV_SYN, SYN_DROPPED, 0);
			fakeKernel_setState(0, EV_ABS, ABS_X, 255);
			// The second changed axis would be reported after the first if the resynchronisation
			// did not stop.
			fakeKernel_setState(0, EV_ABS, ABS_Y, 255);
			sync(0);
			Gamepad_processEvents();
		}},
		{"removal inside processEvents", removeEvent(0), [] {
			Gamepad_init();
			fakeKernel_removeNode(0);
			// No detection is requested here: processEvents has to find out about the removal
			// while polling.
			Gamepad_processEvents();
		}},
		{"removal inside detectDevices", removeEvent(0), [] {
			Gamepad_init();
			fakeKernel_removeNode(0);
			fakeKernel_removeNode(1);
			Gamepad_detectDevices();
		}},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		addStandardPad(0, "A");
		addStandardPad(1, "B");
		// The table numbers pad A as 0, while identifiers keep rising within the process, so the
		// real event can only be built inside the loop.
		RecordedEvent trigger = withIDs(row.trigger);
		onRecordedEvent = [trigger](const RecordedEvent & event, struct Gamepad_device *) {
			if (event == trigger) {
				// The library call that delivered the event is still running and gets control back
				// after this, with its devices already shut down.
				Gamepad_shutdown();
			}
		};

		row.provoke();

		Events recorded = takeRecordedEvents();
		ASSERT_FALSE(recorded.empty());
		EXPECT_EQ(trigger, recorded.back()) << "nothing after the shutdown";
		// Only in the attach row does the shutdown come before B is announced, so only there must
		// A be the last name.
		if (trigger.kind == EventKind::attach) {
			ASSERT_FALSE(attachedNames.empty());
			EXPECT_EQ("A", attachedNames.back());
		}
		// The shutdown must be complete even though it was made from inside another call: no
		// listed device and no open descriptor.
		EXPECT_EQ(0u, Gamepad_numDevices());
		EXPECT_EQ(0, fakeKernel_openDescriptors());
		onRecordedEvent = nullptr;
	}
}

TEST_F(LinuxRobustness, AScanFromARemovalCallbackEndsTheScanThatCalledIt) {
	// The inner scan (a detection, or the one of a restart) finds the pad plugged in
	// meanwhile; the scan it was called from must not go on with its older listing, which
	// lacks that pad, and remove it.
	struct Case {
		const char * what;
		std::function<void()> inner;
	};
	const Case table[] = {
		{"a detection", [] { Gamepad_detectDevices(); }},
		{"a restart", [] { Gamepad_shutdown(); Gamepad_init(); }},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		addStandardPad(0, "A");
		addStandardPad(1, "B");
		Gamepad_init();
		clearEvents();
		std::function<void()> inner = row.inner;
		RecordedEvent first = removeEvent(id(0)), second = removeEvent(id(1));
		onRecordedEvent = [inner, first, second](const RecordedEvent & event, struct Gamepad_device *) {
			if (event == first) {
				// The outer scan is already reporting removals, so its listing was made before
				// this node existed.
				addStandardPad(4, "C");
			} else if (event == second) {
				// The inner scan announces C while the outer one is still waiting for this
				// callback to return.
				inner();
			}
		};
		fakeKernel_removeNode(0);
		fakeKernel_removeNode(1);

		Gamepad_detectDevices();
		onRecordedEvent = nullptr;
		// The events are compared after one more detection, so C must be announced exactly once
		// over both calls and not be removed in between.
		Gamepad_detectDevices();

		EXPECT_EQ((Events{removeEvent(id(0)), removeEvent(id(1)), attachEvent(id(2), 4, 4)}), recordedEvents);
		EXPECT_EQ((Names{"C"}), attachedNames);
		EXPECT_EQ((Names{"C"}), listedNames());
	}
}

// The list changes under a running poll. Unplugging A drops its pending button 1 but not B's
// button 2; plugging in C puts its attachment between A's two buttons and loses nothing.
TEST_F(LinuxRobustness, DetectionFromAButtonCallbackThatChangesTheList) {
	// Devices numbered in the order they are announced: A 0, B 1, C 2.
	struct Case {
		const char * what;
		std::function<void()> plug;
		Events expected;
		Names names;
	};
	const Case table[] = {
		{"the device being polled is unplugged", [] { fakeKernel_removeNode(0); },
			{downEvent(0, 0), removeEvent(0), downEvent(1, 2)}, {}},
		{"another device is plugged in", [] { LinuxTest::addStandardPad(5, "C"); },
			{downEvent(0, 0), attachEvent(2, 4, 4), downEvent(0, 1), downEvent(1, 2)}, {"C"}},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		addStandardPad(0, "A");
		addStandardPad(1, "B");
		Gamepad_init();
		clearEvents();
		send(0, EV_KEY, BTN_SOUTH, 1);
		send(0, EV_KEY, BTN_EAST, 1);
		send(1, EV_KEY, BTN_NORTH, 1);
		sync(0);
		sync(1);
		std::function<void()> plug = row.plug;
		RecordedEvent trigger = downEvent(id(0), 0);
		onRecordedEvent = [plug, trigger](const RecordedEvent & event, struct Gamepad_device *) {
			if (event == trigger) {
				plug();
				// This runs between two events of pad A, while processEvents is still going
				// through the devices.
				Gamepad_detectDevices();
			}
		};

		Gamepad_processEvents();

		EXPECT_EQ(withIDs(row.expected), recordedEvents) << "the rest of the call goes on where it was";
		EXPECT_EQ(row.names, attachedNames);
		onRecordedEvent = nullptr;
	}
}

TEST_F(LinuxRobustness, DetectionFromDetectionCallbacksAnnouncesEachChangeOnce) {
	// Without inotify every nested detection scans, and sees the same nodes as the outer one.
	struct Case {
		const char * what;
		bool removeFirst;
		EventKind nestIn;  // the kind of notification whose callback detects and polls again
		Events expected;  // devices numbered in the order they are announced
		Names names;
		Names listed;
	};
	const Case table[] = {
		{"from attach callbacks", false, EventKind::attach,
			{attachEvent(0, 4, 4), attachEvent(1, 4, 4)}, {"A", "B"}, {"A", "B"}},
		{"from a removal callback", true, EventKind::remove, {removeEvent(0)}, {}, {"B"}},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		fakeKernel_setInotify(false, false);
		onRecordedEvent = nullptr;
		addStandardPad(0, "A");
		addStandardPad(1, "B");
		if (row.removeFirst) {
			// Attaches both pads before the reaction is installed, so that only the later removal
			// triggers a nested detection.
			Gamepad_init();
		}
		clearEvents();
		EventKind nestIn = row.nestIn;
		onRecordedEvent = [nestIn](const RecordedEvent & event, struct Gamepad_device *) {
			if (event.kind == nestIn) {
				// In the attach row, the detection nested in A's callback may already announce B.
				// The outer scan then comes to B as well and must see that it is known.
				Gamepad_detectDevices();
				Gamepad_processEvents();
			}
		};

		if (row.removeFirst) {
			fakeKernel_removeNode(0);
			Gamepad_detectDevices();
		} else {
			Gamepad_init();
		}

		EXPECT_EQ(withIDs(row.expected), recordedEvents);
		EXPECT_EQ(row.names, attachedNames);
		EXPECT_EQ(row.listed, listedNames());
		onRecordedEvent = nullptr;
	}
}

TEST_F(LinuxRobustness, ProcessEventsFromTheHeldStateReportLeavesTheDevicesState) {
	// Buttons 0 and 1 held at attach; in the report of button 0 button 1 is let go and the
	// application polls: that poll brings the record up to date, and the report it was called
	// from must not go on from its older reading and press button 1 again.
	addStandardPad(0, "Held");
	// Set before the pad is attached, so both buttons count as held when it is first read.
	fakeKernel_setState(0, EV_KEY, BTN_SOUTH, 1);
	fakeKernel_setState(0, EV_KEY, BTN_EAST, 1);
	RecordedEvent trigger = downEvent(id(0), 0);
	onRecordedEvent = [trigger](const RecordedEvent & event, struct Gamepad_device *) {
		if (event == trigger) {
			send(0, EV_KEY, BTN_EAST, 0, 2, 0);
			sync(0, 2, 0);
			Gamepad_processEvents();
		}
	};

	Gamepad_init();
	onRecordedEvent = nullptr;
	// A further poll must add nothing: button 1 was let go before it was ever reported, so neither
	// a press nor a release is expected for it.
	Gamepad_processEvents();

	EXPECT_EQ((Events{attachEvent(id(0), 4, 4), downEvent(id(0), 0)}), recordedEvents);
	EXPECT_EQ((Names{"Held"}), attachedNames);
	EXPECT_TRUE(device(0)->buttonStates[0]);
	EXPECT_FALSE(device(0)->buttonStates[1]) << "the record shows button 1 as the device has it";
}

TEST_F(LinuxRobustness, AllocationFailureSkipsTheDeviceWithoutLeaksAndItIsFoundLater) {
	// Starts true to enter the loop. If Gamepad_init makes k allocations, runs 1 to k each lose
	// one of them; run k + 1 meets no failure, expects both devices and ends the loop.
	bool fired = true;
	for (long n = 1; fired; n++) {
		SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
		restart();
		addStandardPad(0, "A");
		addGamepad(1, "B", {BTN_TRIGGER, BTN_THUMB}, {{ABS_X, -255, 255, 0}});

		// The reset also disarms, so it has to come before arming. Live blocks are counted from
		// here.
		allocHooks_reset();
		allocHooks_failNth(n);
		Gamepad_init();
		fired = allocHooks_failureFired() != 0;
		// In the last run the armed count is not reached during init; left armed, it could fail an
		// allocation in the detection below.
		allocHooks_failNth(0);

		EXPECT_EQ(fired ? 1u : 2u, Gamepad_numDevices())
			<< "only the device that met the failure is skipped";
		Gamepad_detectDevices();
		EXPECT_EQ(2u, Gamepad_numDevices()) << "the skipped device is found at the next detection";
		send(0, EV_KEY, BTN_SOUTH, 1);
		sync(0);
		Gamepad_processEvents();
		// Two attachments and one button press, whichever pad was skipped at first.
		EXPECT_EQ(3u, recordedEvents.size());

		Gamepad_shutdown();
		EXPECT_EQ(0, allocHooks_liveBlocks()) << "leak";
		EXPECT_EQ(0, fakeKernel_openDescriptors());
	}
}

}  // namespace
