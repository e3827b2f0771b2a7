/* XInput backend under hostile callers: halted delivery and callbacks that
   shut down, detect or poll while an operation is still running. */
#include "xinput_fixture.h"

#include <string>

namespace {

class XInputHalt : public XInputTest {};

/* Halts delivery right after the notification that matches. */
std::function<void(const Event &, struct Gamepad_device *)> haltAfter(Event match) {
	// The event is captured by value because the function stays in onEvent after haltAfter
	// returns. Events compare without timestamps, so one built by downEvent matches the real
	// notification.
	return [match](const Event & event, struct Gamepad_device *) {
		if (event == match) {
			Gamepad_deliveryHalted = true;
		}
	};
}

// The halt comes at button 1, so button 2, axis 0 and the whole second controller are still owed.
// What was not delivered is not stored either, which is why the next poll still finds it as a
// change.
TEST_F(XInputHalt, UndeliveredButtonsAndAxesArriveAtTheNextCall) {
	uint32_t id = startWith({ 0, 1 });
	unsigned secondReads = XInputStandin_stateCalls(1);
	onEvent = haltAfter(downEvent(id, 1));
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT);
	XInputStandin_setLeftStick(0, 500, 0);
	XInputStandin_setButtons(1, XINPUT_GAMEPAD_A);
	Gamepad_processEvents();

	EXPECT_EQ((std::vector<Event>{ downEvent(id, 0), downEvent(id, 1) }), events);
	EXPECT_FALSE(Gamepad_deviceAtIndex(0)->buttonStates[2]);
	EXPECT_EQ(0.0f, Gamepad_deviceAtIndex(0)->axisStates[0]);
	EXPECT_EQ(secondReads, XInputStandin_stateCalls(1)) << "the pass stops at the halt";

	events.clear();
	Gamepad_deliveryHalted = false;
	Gamepad_processEvents();
	EXPECT_EQ((std::vector<Event>{ downEvent(id, 2), axisEvent(id, 0, 500 / 32767.0f, 0.0f), downEvent(id + 1, 10) }), events);

	events.clear();
	Gamepad_processEvents();
	EXPECT_EQ(std::vector<Event>{}, events) << "nothing is delivered twice";
}

// The halted poll stored button 10 but not 11. The word then returns to 0, as it was before that
// poll, so comparing whole words could show no change and leave 10 held; the stored state of each
// button reveals the release.
TEST_F(XInputHalt, ButtonsBackToTheOldWordAfterAHaltAreStillReconciled) {
	uint32_t id = startWith({ 0 });
	onEvent = haltAfter(downEvent(id, 10));
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
	Gamepad_processEvents();
	EXPECT_EQ(std::vector<Event>{ downEvent(id, 10) }, events);

	/* Both released before the next call: only the press that was reported gets its release. */
	events.clear();
	Gamepad_deliveryHalted = false;
	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();
	EXPECT_EQ(std::vector<Event>{ upEvent(id, 10) }, events);
	EXPECT_FALSE(Gamepad_deviceAtIndex(0)->buttonStates[10]);
	EXPECT_FALSE(Gamepad_deviceAtIndex(0)->buttonStates[11]);
}

TEST_F(XInputHalt, AxisHaltKeepsTheRestForLater) {
	uint32_t id = startWith({ 0 });
	// -32767 / 32767 is exactly -1, so the exact float comparison matches. Axes 1 and 5 stay owed.
	onEvent = haltAfter(axisEvent(id, 0, -1.0f, 0.0f));
	XInputStandin_setLeftStick(0, -32767, 32767);
	XInputStandin_setTriggers(0, 0, 255);
	Gamepad_processEvents();
	EXPECT_EQ(std::vector<Event>{ axisEvent(id, 0, -1.0f, 0.0f) }, events);
	EXPECT_EQ(0.0f, Gamepad_deviceAtIndex(0)->axisStates[1]);

	events.clear();
	Gamepad_deliveryHalted = false;
	Gamepad_processEvents();
	EXPECT_EQ((std::vector<Event>{ axisEvent(id, 1, 1.0f, 0.0f), axisEvent(id, 5, 1.0f, 0.0f) }), events);
}

TEST_F(XInputHalt, DetectionAndPollingRemovalsResumeAtTheNextCall) {
	// startWith is not used, because it expects an attach for every controller and this init stops
	// after the first of two.
	XInputStandin_connect(0);
	XInputStandin_connect(2);
	onEvent = [](const Event & event, struct Gamepad_device *) {
		if (event.kind == ATTACH || event.kind == REMOVE) {
			Gamepad_deliveryHalted = true;
		}
	};
	Gamepad_init();
	ASSERT_EQ(1u, events.size());
	uint32_t first = events[0].deviceID;
	EXPECT_EQ(1u, Gamepad_numDevices());

	// The callback raises the flag again at each attach or removal, so the test lowers it before
	// each further step and gets one notification per step.
	Gamepad_deliveryHalted = false;
	Gamepad_detectDevices();
	EXPECT_EQ((std::vector<Event>{ attachEvent(first), attachEvent(first + 1) }), events);

	events.clear();
	Gamepad_deliveryHalted = false;
	XInputStandin_disconnect(0);
	XInputStandin_disconnect(2);
	Gamepad_processEvents();
	EXPECT_EQ(std::vector<Event>{ removeEvent(first) }, events);
	EXPECT_EQ(1u, Gamepad_numDevices());

	Gamepad_deliveryHalted = false;
	Gamepad_processEvents();
	EXPECT_EQ((std::vector<Event>{ removeEvent(first), removeEvent(first + 1) }), events);
	EXPECT_EQ(0u, Gamepad_numDevices());
}

class XInputReentry : public XInputTest {};

/* A callback that shuts the backend down from every kind of notification:
   the running operation stops, nothing is freed twice and nothing leaks. */
TEST_F(XInputReentry, ShutdownFromAnyCallback) {
	enum Trigger { AT_INIT, DETECTION, POLLING };
	struct Case {
		const char * name;
		EventKind kind;
		Trigger trigger;
		// Buttons of controller 0 when the operation runs, against B held since startup: B alone
		// is no change, A with B gives a press of A, and 0 gives a release of B.
		WORD firstButtons;
	};
	/* In each case the first notification of the operation is of the kind under test. */
	const Case cases[] = {
		{ "attach inside init", ATTACH, AT_INIT, XINPUT_GAMEPAD_B },
		{ "removal inside detection", REMOVE, DETECTION, XINPUT_GAMEPAD_B },
		{ "removal while polling", REMOVE, POLLING, XINPUT_GAMEPAD_B },
		{ "button down", DOWN, POLLING, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B },
		{ "button up", UP, POLLING, 0 },
		{ "axis", AXIS, POLLING, XINPUT_GAMEPAD_B },
	};
	for (const Case & entry : cases) {
		SCOPED_TRACE(entry.name);
		Gamepad_shutdown();
		XInputStandin_reset();
		events.clear();
		// The previous row's callback refers to a shutdowns counter that no longer exists, and
		// startWith would call it for its attaches.
		onEvent = nullptr;
		XInputStandin_setButtons(0, XINPUT_GAMEPAD_B);
		uint32_t first = startWith({ 0, 1, 2 });
		int shutdowns = 0;
		onEvent = [&](const Event & event, struct Gamepad_device *) {
			if (event.kind == entry.kind && shutdowns++ == 0) {
				Gamepad_shutdown();
			}
		};
		if (entry.kind == REMOVE) {
			XInputStandin_disconnect(0);
			XInputStandin_disconnect(1);
		}
		XInputStandin_setButtons(0, entry.firstButtons);
		// The stick and the second controller's button leave more to report after the first
		// notification, which the shutdown must cut off.
		XInputStandin_setLeftStick(0, 10, 10);
		XInputStandin_setButtons(1, XINPUT_GAMEPAD_A);
		if (entry.trigger == AT_INIT) {
			// The backend already runs, so it is stopped first for init to announce the
			// controllers anew. startWith used the identifiers first to first + 2, hence first + 3
			// below.
			Gamepad_shutdown();
			Gamepad_init();
		} else if (entry.trigger == DETECTION) {
			Gamepad_detectDevices();
		} else {
			Gamepad_processEvents();
		}
		EXPECT_EQ(1, shutdowns);
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(entry.kind, events[0].kind);
		EXPECT_EQ(entry.trigger == AT_INIT ? first + 3 : first, events[0].deviceID);
		EXPECT_EQ(0u, Gamepad_numDevices());
		// Even the record whose callback was running must be freed by the time the operation
		// returns.
		EXPECT_EQ(0, allocHooks_liveBlocks());

		/* Stopped for good until the next init. */
		Gamepad_processEvents();
		// Index 2 is still connected in each row, so a detection that ran would have something to
		// announce.
		Gamepad_detectDevices();
		EXPECT_EQ(1u, events.size());
	}
}

TEST_F(XInputReentry, ShutdownAndInitFromAButtonCallbackPollsTheNewList) {
	uint32_t first = startWith({ 0, 1 });
	bool restarted = false;
	onEvent = [&](const Event & event, struct Gamepad_device *) {
		if (event.kind == DOWN && !restarted) {
			restarted = true;
			Gamepad_shutdown();
			XInputStandin_setButtons(1, XINPUT_GAMEPAD_B);
			Gamepad_init();
			// Init has taken B as held on index 1, so this release is a change for the new record.
			// Index 0 still holds A and B from before init and reports nothing.
			XInputStandin_setButtons(1, 0);
		}
	};
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
	Gamepad_processEvents();

	/* The old record of index 0 is gone after its first report; the new
	   records are polled from the start: index 1 released B since init. */
	EXPECT_EQ((std::vector<Event>{ downEvent(first, 10), attachEvent(first + 2), attachEvent(first + 3),
		upEvent(first + 3, 11) }), events);
	EXPECT_EQ(2u, Gamepad_numDevices());
}

TEST_F(XInputReentry, DetectionFromARemovalCallbackRemovesOnce) {
	uint32_t first = startWith({ 0, 1, 2 });
	onEvent = [](const Event & event, struct Gamepad_device *) {
		if (event.kind == REMOVE) {
			// This runs again, one level deeper, for the removal of index 2 that it causes; no
			// further controller is missing there, so the nesting ends.
			Gamepad_detectDevices();
			Gamepad_processEvents();
		}
	};

	/* In detection: index 1 leaves; the nested detection also finds index 2 gone. */
	XInputStandin_disconnect(1);
	XInputStandin_disconnect(2);
	Gamepad_detectDevices();
	EXPECT_EQ((std::vector<Event>{ removeEvent(first + 1), removeEvent(first + 2) }), events);
	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(first, idAt(0));
	// The factor 4 is the number of blocks per record and has to follow if a record's allocations
	// change.
	EXPECT_EQ(0, allocHooks_liveBlocks() - 1 * 4) << "one record of four blocks left";

	/* While polling: index 0 leaves. */
	events.clear();
	XInputStandin_disconnect(0);
	Gamepad_processEvents();
	EXPECT_EQ(std::vector<Event>{ removeEvent(first) }, events);
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(0, allocHooks_liveBlocks());
}

TEST_F(XInputReentry, ControllerBackDuringItsOwnRemovalGetsOneNewRecordLater) {
	uint32_t first = startWith({ 0 });
	onEvent = [](const Event & event, struct Gamepad_device *) {
		if (event.kind == REMOVE) {
			XInputStandin_connect(0);
			// Index 0 is connected again, but its old record is still being removed, so this
			// nested call announces nothing. A later detection creates the new record, with a new
			// identifier.
			Gamepad_detectDevices();
		}
	};
	XInputStandin_disconnect(0);
	Gamepad_detectDevices();
	EXPECT_EQ(std::vector<Event>{ removeEvent(first) }, events);
	EXPECT_EQ(0u, Gamepad_numDevices());

	events.clear();
	onEvent = nullptr;
	Gamepad_detectDevices();
	EXPECT_EQ(std::vector<Event>{ attachEvent(first + 1) }, events);
}

TEST_F(XInputReentry, DetectionFromAButtonCallbackThatRemovesTheReportedDevice) {
	uint32_t first = startWith({ 0, 1 });
	onEvent = [&](const Event & event, struct Gamepad_device *) {
		if (event == downEvent(first, 0)) {
			XInputStandin_disconnect(0);
			Gamepad_detectDevices();
		}
	};
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN);
	// Button 1 and both triggers are still pending when the record goes. They are dropped with it,
	// and the pass carries on with index 1, where X is button 12.
	XInputStandin_setTriggers(0, 9, 9);
	XInputStandin_setButtons(1, XINPUT_GAMEPAD_X);
	Gamepad_processEvents();

	EXPECT_EQ((std::vector<Event>{ downEvent(first, 0), removeEvent(first), downEvent(first + 1, 12) }), events);
	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(first + 1, idAt(0));
}

TEST_F(XInputReentry, DetectionFromAnAxisCallbackThatAddsADevice) {
	uint32_t first = startWith({ 1 });
	onEvent = [](const Event & event, struct Gamepad_device *) {
		if (event.kind == AXIS && event.number == 0) {
			XInputStandin_connect(0);
			Gamepad_detectDevices();
		}
	};
	XInputStandin_setLeftStick(1, 100, 200);
	// Axis 1 follows the attach because the record in hand is finished first. Starting over
	// repeats neither axis, since both values are already stored.
	Gamepad_processEvents();

	/* The reported record stays valid and finishes; the pass then starts over. */
	EXPECT_EQ((std::vector<Event>{ axisEvent(first, 0, 100 / 32767.0f, 0.0f), attachEvent(first + 1),
		axisEvent(first, 1, 200 / 32767.0f, 0.0f) }), events);
	EXPECT_EQ(2u, Gamepad_numDevices());

	events.clear();
	onEvent = nullptr;
	Gamepad_processEvents();
	EXPECT_EQ(std::vector<Event>{}, events);
}

}
