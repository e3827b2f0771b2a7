/* XInput backend under hostile callers: halted delivery and callbacks that
   shut down, detect or poll while an operation is still running. */
#include "xinput_fixture.h"

#include <string>

namespace {

// Checks that an operation of the backend survives being interrupted from inside its own
// callbacks. The first group sets Gamepad_deliveryHalted during a notification, then clears it and
// expects the next call to deliver exactly what was left. The second group calls shutdown, init,
// detection or polling from a callback and expects the outer operation to stop or go on with the
// current list. Both compare complete event lists, so a lost, repeated or reordered notification
// fails. Identifiers keep counting up across a restart, which lets the lists tell old records from
// new ones.
class XInputHalt : public XInputTest {};

/* Halts delivery right after the notification that matches. */
std::function<void(const RecordedEvent &, struct Gamepad_device *)> haltAfter(RecordedEvent match) {
	// The expected event is captured by value because the returned function outlives the
	// parameter. The flag goes up while the matching event is being delivered, so that event
	// itself counts as reported.
	return [match](const RecordedEvent & event, struct Gamepad_device *) {
		if (event == match) {
			Gamepad_deliveryHalted = true;
		}
	};
}

TEST_F(XInputHalt, UndeliveredButtonsAndAxesArriveAtTheNextCall) {
	uint32_t id = startWith({ 0, 1 });
	unsigned secondReads = XInputStandin_stateCalls(1);
	// The halt falls on the second of three presses, leaving button 2, the stick and the whole of
	// pad 1 undelivered.
	onRecordedEvent = haltAfter(downEvent(id, 1));
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT);
	XInputStandin_setLeftStick(0, 500, 0);
	XInputStandin_setButtons(1, XINPUT_GAMEPAD_A);
	Gamepad_processEvents();

	EXPECT_EQ((Events{ downEvent(id, 0), downEvent(id, 1) }), recordedEvents);
	// The record may hold only what was reported. Storing button 2 or the axis here would make the
	// next poll see no difference and lose them.
	EXPECT_FALSE(Gamepad_deviceAtIndex(0)->buttonStates[2]);
	EXPECT_EQ(0.0f, Gamepad_deviceAtIndex(0)->axisStates[0]);
	EXPECT_EQ(secondReads, XInputStandin_stateCalls(1)) << "the pass stops at the halt";

	recordedEvents.clear();
	Gamepad_deliveryHalted = false;
	Gamepad_processEvents();
	EXPECT_EQ((Events{ downEvent(id, 2), axisEvent(id, 0, 500 / 32767.0f, 0.0f), downEvent(id + 1, 10) }), recordedEvents);

	recordedEvents.clear();
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents) << "nothing is delivered twice";
}

// The button word goes from 0 to A and B, the halt leaves only A reported, and then the word is 0
// again. Comparing just the words before and after would find no change and leave button 10
// pressed for good, so the reported states have to be compared. B was not reported as pressed and
// gets no release.
TEST_F(XInputHalt, ButtonsBackToTheOldWordAfterAHaltAreStillReconciled) {
	uint32_t id = startWith({ 0 });
	onRecordedEvent = haltAfter(downEvent(id, 10));
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ downEvent(id, 10) }, recordedEvents);

	/* Both released before the next call: only the press that was reported gets its release. */
	recordedEvents.clear();
	Gamepad_deliveryHalted = false;
	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ upEvent(id, 10) }, recordedEvents);
	EXPECT_FALSE(Gamepad_deviceAtIndex(0)->buttonStates[10]);
	EXPECT_FALSE(Gamepad_deviceAtIndex(0)->buttonStates[11]);
}

TEST_F(XInputHalt, AxisHaltKeepsTheRestForLater) {
	uint32_t id = startWith({ 0 });
	// -32767 / 32767 is exactly -1, so the halt can match the event by equality.
	onRecordedEvent = haltAfter(axisEvent(id, 0, -1.0f, 0.0f));
	XInputStandin_setLeftStick(0, -32767, 32767);
	XInputStandin_setTriggers(0, 0, 255);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ axisEvent(id, 0, -1.0f, 0.0f) }, recordedEvents);
	EXPECT_EQ(0.0f, Gamepad_deviceAtIndex(0)->axisStates[1]);

	recordedEvents.clear();
	Gamepad_deliveryHalted = false;
	Gamepad_processEvents();
	// Axis 0 is not repeated, and axis 5 follows axis 1 because the axes between them did not
	// move.
	EXPECT_EQ((Events{ axisEvent(id, 1, 1.0f, 0.0f), axisEvent(id, 5, 1.0f, 0.0f) }), recordedEvents);
}

TEST_F(XInputHalt, DetectionAndPollingRemovalsResumeAtTheNextCall) {
	XInputStandin_connect(0);
	XInputStandin_connect(2);
	// Stays installed for the whole test and halts at each attach and removal, so the flag has to
	// be cleared before each further step.
	onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::attach || event.kind == EventKind::remove) {
			Gamepad_deliveryHalted = true;
		}
	};
	Gamepad_init();
	ASSERT_EQ(1u, recordedEvents.size());
	uint32_t first = recordedEvents[0].deviceID;
	// The second pad is not listed yet: a record joins the list along with its own announcement,
	// so the later detection can still find it as new.
	EXPECT_EQ(1u, Gamepad_numDevices());

	Gamepad_deliveryHalted = false;
	Gamepad_detectDevices();
	// The list was not cleared after init, so it holds both attaches; the first pad is not
	// announced again.
	EXPECT_EQ((Events{ attachEvent(first), attachEvent(first + 1) }), recordedEvents);

	recordedEvents.clear();
	Gamepad_deliveryHalted = false;
	XInputStandin_disconnect(0);
	XInputStandin_disconnect(2);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ removeEvent(first) }, recordedEvents);
	// Pad 2 is unplugged too, but its record stays listed until its removal can be reported.
	// Dropping it silently would leave the caller with a device that has no removal.
	EXPECT_EQ(1u, Gamepad_numDevices());

	Gamepad_deliveryHalted = false;
	Gamepad_processEvents();
	EXPECT_EQ((Events{ removeEvent(first), removeEvent(first + 1) }), recordedEvents);
	EXPECT_EQ(0u, Gamepad_numDevices());
}

TEST_F(XInputHalt, HeldStateAfterAHaltedAttachArrivesWithTheNextPoll) {
	// The controls are set before the pad connects, so init already finds them held.
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	XInputStandin_setTriggers(0, 0, 200);
	XInputStandin_connect(0);
	onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::attach) {
			Gamepad_deliveryHalted = true;
		}
	};
	Gamepad_init();
	ASSERT_EQ(1u, recordedEvents.size());
	uint32_t id = recordedEvents[0].deviceID;
	EXPECT_FALSE(Gamepad_deviceAtIndex(0)->buttonStates[10]) << "the record holds what was reported";

	takeRecordedEvents();
	onRecordedEvent = nullptr;
	Gamepad_deliveryHalted = false;
	// Nothing changed on the pad since init. The press and the trigger are reported because the
	// record still shows them at rest.
	Gamepad_processEvents();
	EXPECT_EQ((Events{ downEvent(id, 10), axisEvent(id, 5, 200 / 255.0f, 0.0f) }), recordedEvents);
	EXPECT_TRUE(Gamepad_deviceAtIndex(0)->buttonStates[10]);
}

class XInputReentry : public XInputTest {};

/* Calls into the library from an attach and the reports that follow it:
   pad 0 holds A, B and the left stick; pad 1 holds X. */
TEST_F(XInputReentry, CallsFromTheReportsAfterAnAttach) {
	// One scenario: the kind of report that sets off the reaction, and the full event list and
	// device count expected after init. The list is built from the first identifier, since that
	// number differs from case to case.
	struct Case {
		const char * name;
		EventKind trigger;              /* the first report of this kind reacts */
		std::function<void()> reaction;
		std::function<Events(uint32_t)> expected;
		uint32_t listedAfter;
	};
	// The complete series for pad 0, in order. The axis is its last report, so a shutdown from
	// there still shows the whole series, while pad 1 is not announced.
	auto heldByPad0 = [](uint32_t a) {
		return Events{ attachEvent(a), downEvent(a, 10), downEvent(a, 11), axisEvent(a, 0, 10 / 32767.0f, 0.0f) };
	};
	auto followedBy = [](Events first, Events then) {
		first.insert(first.end(), then.begin(), then.end());
		return first;
	};
	const Case cases[] = {
		{ "shutdown from a held button", EventKind::down, [] { Gamepad_shutdown(); },
			[](uint32_t a) { return Events{ attachEvent(a), downEvent(a, 10) }; }, 0 },
		{ "shutdown from an axis away from 0", EventKind::axis, [] { Gamepad_shutdown(); }, heldByPad0, 0 },
		{ "detection that finds the pad gone", EventKind::down, [] {
			// The nested detection removes the pad whose held buttons are being reported. Button
			// 11 and the axis must then be dropped, and pad 1 is attached once although two
			// detections are under way.
			XInputStandin_disconnect(0);
			Gamepad_detectDevices();
		}, [](uint32_t a) {
			return Events{ attachEvent(a), downEvent(a, 10), removeEvent(a),
				attachEvent(a + 1), downEvent(a + 1, 12) };
		}, 1 },
		{ "processEvents returns at once", EventKind::down, [] { Gamepad_processEvents(); },
			[&](uint32_t a) {
				return followedBy(heldByPad0(a), { attachEvent(a + 1), downEvent(a + 1, 12) });
			}, 2 },
		{ "processEvents from the attach after pad 0 let go", EventKind::attach, [] {
			// Pad 0 is at rest before its held controls are reported, so no press may come for it:
			// it would have no basis in the pad's current state.
			XInputStandin_setButtons(0, 0);
			XInputStandin_setLeftStick(0, 0, 0);
			Gamepad_processEvents();
		}, [](uint32_t a) { return Events{ attachEvent(a), attachEvent(a + 1), downEvent(a + 1, 12) }; }, 2 },
		{ "shutdown and init with pad 0 at rest", EventKind::axis, [] {
			// The restart happens inside the outer init. Pads 0 and 1 get the new identifiers a +
			// 1 and a + 2, and the outer init must not attach them a second time.
			Gamepad_shutdown();
			XInputStandin_setButtons(0, 0);
			XInputStandin_setLeftStick(0, 0, 0);
			Gamepad_init();
		}, [&](uint32_t a) {
			return followedBy(heldByPad0(a), { attachEvent(a + 1), attachEvent(a + 2), downEvent(a + 2, 12) });
		}, 2 },
	};
	for (const Case & entry : cases) {
		SCOPED_TRACE(entry.name);
		Gamepad_shutdown();
		XInputStandin_reset();
		takeRecordedEvents();
		XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
		XInputStandin_setLeftStick(0, 10, 0);
		XInputStandin_setButtons(1, XINPUT_GAMEPAD_X);
		XInputStandin_connect(0);
		XInputStandin_connect(1);
		bool reacted = false;
		onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
			if (!reacted && event.kind == entry.trigger) {
				// Set before the reaction runs, because the reaction can raise reports of the same
				// kind and would otherwise call itself again.
				reacted = true;
				entry.reaction();
			}
		};
		Gamepad_init();
		onRecordedEvent = nullptr;

		ASSERT_FALSE(recordedEvents.empty());
		EXPECT_TRUE(reacted);
		EXPECT_EQ(entry.expected(recordedEvents[0].deviceID), recordedEvents);
		EXPECT_EQ(entry.listedAfter, Gamepad_numDevices());

		/* Nothing is reported twice or left behind. */
		takeRecordedEvents();
		// For the cases that ended in a shutdown both calls find a stopped backend; for the others
		// they find no difference from the records.
		Gamepad_processEvents();
		Gamepad_detectDevices();
		EXPECT_EQ(Events{}, recordedEvents);
	}
}

/* A callback that shuts the backend down from every kind of notification:
   the running operation stops, nothing is freed twice and nothing leaks. */
TEST_F(XInputReentry, ShutdownFromAnyCallback) {
	enum Trigger { AT_INIT, DETECTION, POLLING };
	// The operation to interrupt, the kind of notification that does it and the buttons pad 0
	// holds by then.
	struct Case {
		const char * name;
		EventKind kind;
		Trigger trigger;
		WORD firstButtons;
	};
	/* In each case the first notification of the operation is of the kind under test. */
	const Case cases[] = {
		{ "attach inside init", EventKind::attach, AT_INIT, XINPUT_GAMEPAD_B },
		{ "removal inside detection", EventKind::remove, DETECTION, XINPUT_GAMEPAD_B },
		{ "removal while polling", EventKind::remove, POLLING, XINPUT_GAMEPAD_B },
		{ "button down", EventKind::down, POLLING, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B },
		{ "button up", EventKind::up, POLLING, 0 },
		{ "axis", EventKind::axis, POLLING, XINPUT_GAMEPAD_B },
	};
	for (const Case & entry : cases) {
		SCOPED_TRACE(entry.name);
		Gamepad_shutdown();
		XInputStandin_reset();
		recordedEvents.clear();
		onRecordedEvent = nullptr;
		// B is held from the start and its press is dropped by startWith. A release, an added A or
		// an unchanged B can then make the first event an up, a down or an axis.
		XInputStandin_setButtons(0, XINPUT_GAMEPAD_B);
		uint32_t first = startWith({ 0, 1, 2 });
		int shutdowns = 0;
		onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
			// The counter rises with each notification of the kind but only the first shuts down,
			// so a later one shows up as a count above 1.
			if (event.kind == entry.kind && shutdowns++ == 0) {
				Gamepad_shutdown();
			}
		};
		if (entry.kind == EventKind::remove) {
			// Two pads leave at once, so a second removal is still due when the shutdown comes and
			// must not be delivered.
			XInputStandin_disconnect(0);
			XInputStandin_disconnect(1);
		}
		XInputStandin_setButtons(0, entry.firstButtons);
		XInputStandin_setLeftStick(0, 10, 10);
		XInputStandin_setButtons(1, XINPUT_GAMEPAD_A);
		if (entry.trigger == AT_INIT) {
			// startWith left the backend running, so it has to be stopped before init can announce
			// the pads again.
			Gamepad_shutdown();
			Gamepad_init();
		} else if (entry.trigger == DETECTION) {
			Gamepad_detectDevices();
		} else {
			Gamepad_processEvents();
		}
		EXPECT_EQ(1, shutdowns);
		ASSERT_EQ(1u, recordedEvents.size());
		EXPECT_EQ(entry.kind, recordedEvents[0].kind);
		// startWith used up first to first + 2, so the attach of the second init carries first +
		// 3. The other operations begin with pad 0's existing record.
		EXPECT_EQ(entry.trigger == AT_INIT ? first + 3 : first, recordedEvents[0].deviceID);
		EXPECT_EQ(0u, Gamepad_numDevices());
		EXPECT_EQ(0, allocHooks_liveBlocks());

		/* Stopped for good until the next init. */
		Gamepad_processEvents();
		Gamepad_detectDevices();
		EXPECT_EQ(1u, recordedEvents.size());
	}
}

TEST_F(XInputReentry, ShutdownAndInitFromAButtonCallbackPollsTheNewList) {
	uint32_t first = startWith({ 0, 1 });
	bool restarted = false;
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::down && !restarted) {
			// Set before the restart because the nested init reports held buttons as presses,
			// which would restart it again.
			restarted = true;
			Gamepad_shutdown();
			XInputStandin_setButtons(1, XINPUT_GAMEPAD_B);
			Gamepad_init();
			// Released after the nested init has reported B, so only the outer poll, carrying on
			// with the new records, can deliver this release.
			XInputStandin_setButtons(1, 0);
		}
	};
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
	Gamepad_processEvents();

	/* The old record of index 0 is gone after its first report; the new
	   records come with what their pads hold and are polled after it: index
	   1 released B since init. */
	EXPECT_EQ((Events{ downEvent(first, 10), attachEvent(first + 2), downEvent(first + 2, 10),
		downEvent(first + 2, 11), attachEvent(first + 3), downEvent(first + 3, 11),
		upEvent(first + 3, 11) }), recordedEvents);
	EXPECT_EQ(2u, Gamepad_numDevices());
}

TEST_F(XInputReentry, DetectionFromARemovalCallbackRemovesOnce) {
	uint32_t first = startWith({ 0, 1, 2 });
	onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::remove) {
			// The callback calls back into both operations that can remove a device, while a
			// removal is in progress.
			Gamepad_detectDevices();
			Gamepad_processEvents();
		}
	};

	/* In detection: index 1 leaves; the nested detection also finds index 2 gone. */
	XInputStandin_disconnect(1);
	XInputStandin_disconnect(2);
	// The removal of index 1 triggers the nested detection, which reports index 2. The outer one
	// then goes on and must not report or free that record again.
	Gamepad_detectDevices();
	EXPECT_EQ((Events{ removeEvent(first + 1), removeEvent(first + 2) }), recordedEvents);
	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(first, idAt(0));
	EXPECT_EQ(0, allocHooks_liveBlocks() - 1 * 4) << "one record of four blocks left";

	/* While polling: index 0 leaves. */
	recordedEvents.clear();
	XInputStandin_disconnect(0);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ removeEvent(first) }, recordedEvents);
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(0, allocHooks_liveBlocks());
}

TEST_F(XInputReentry, ControllerBackDuringItsOwnRemovalGetsOneNewRecordLater) {
	uint32_t first = startWith({ 0 });
	onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::remove) {
			// The pad is connected again while its old record is still being removed. Neither the
			// nested detection nor the outer one adds a record for it.
			XInputStandin_connect(0);
			Gamepad_detectDevices();
		}
	};
	XInputStandin_disconnect(0);
	Gamepad_detectDevices();
	EXPECT_EQ(Events{ removeEvent(first) }, recordedEvents);
	EXPECT_EQ(0u, Gamepad_numDevices());

	recordedEvents.clear();
	onRecordedEvent = nullptr;
	// With the removal finished, the pad counts as new and gets the next identifier instead of its
	// old one.
	Gamepad_detectDevices();
	EXPECT_EQ(Events{ attachEvent(first + 1) }, recordedEvents);
}

TEST_F(XInputReentry, DetectionFromAButtonCallbackThatRemovesTheReportedDevice) {
	uint32_t first = startWith({ 0, 1 });
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
		if (event == downEvent(first, 0)) {
			XInputStandin_disconnect(0);
			// Removes the very record the poll is reporting from. Button 1 and both triggers are
			// still due but must be dropped, as reading on would use a freed record; the poll then
			// moves to pad 1.
			Gamepad_detectDevices();
		}
	};
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN);
	XInputStandin_setTriggers(0, 9, 9);
	XInputStandin_setButtons(1, XINPUT_GAMEPAD_X);
	Gamepad_processEvents();

	EXPECT_EQ((Events{ downEvent(first, 0), removeEvent(first), downEvent(first + 1, 12) }), recordedEvents);
	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(first + 1, idAt(0));
}

TEST_F(XInputReentry, DetectionFromAnAxisCallbackThatAddsADevice) {
	uint32_t first = startWith({ 1 });
	onRecordedEvent = [](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::axis && event.number == 0) {
			// Pad 0 gets the later identifier although its user index is lower, as identifiers
			// follow the order of attaching.
			XInputStandin_connect(0);
			Gamepad_detectDevices();
		}
	};
	XInputStandin_setLeftStick(1, 100, 200);
	Gamepad_processEvents();

	/* The reported record stays valid and finishes; the pass then starts over. */
	EXPECT_EQ((Events{ axisEvent(first, 0, 100 / 32767.0f, 0.0f), attachEvent(first + 1),
		axisEvent(first, 1, 200 / 32767.0f, 0.0f) }), recordedEvents);
	EXPECT_EQ(2u, Gamepad_numDevices());

	recordedEvents.clear();
	onRecordedEvent = nullptr;
	// The restarted pass has already compared both pads, so nothing remains to be reported.
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents);
}

}
