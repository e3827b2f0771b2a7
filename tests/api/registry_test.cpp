/* The callback registry: each pair is replaced as a whole, null switches a
   notification off, contexts arrive unchanged, and the globals are read at
   the moment of each notification. Driven through the XInput backend over
   its stand-in, heard by the shared recorder. */
#include <gtest/gtest.h>

#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "event_recorder.h"
#include "xinput_standin.h"

namespace {

typedef std::vector<RecordedEvent> Events;
typedef std::vector<void *> Contexts;

// Only the addresses of these elements matter: each registration gets its own element, so a
// recorded pointer tells which registration it came from. The values are never read.
int contexts[8];

/* Registered where a test needs a callback other than the recorder's. */
void ignoreAttach(struct Gamepad_device *, void *) {}

// Contexts in delivery order. They are compared apart from the events, because the expected events
// are built without a context.
Contexts recordedContexts(void) {
	Contexts result;

	for (const RecordedEvent & event : recordedEvents) {
		result.push_back(event.context);
	}
	return result;
}

class Registry : public ::testing::Test {
protected:
	void SetUp() override {
		Gamepad_shutdown();
		XInputStandin_reset();
		removeEventRecorder();
		recordedEvents.clear();
	}

	void TearDown() override {
		Gamepad_shutdown();
		removeEventRecorder();
	}

	/* Identifiers go on growing across tests: the first record's own. */
	static uint32_t first(void) { return Gamepad_deviceAtIndex(0)->deviceID; }
	/* XInput records have 14 buttons and 6 axes. */
	static RecordedEvent attached(uint32_t deviceID) { return attachEvent(deviceID, 14, 6); }
};

TEST_F(Registry, EveryContextArrivesUnchanged) {
	Gamepad_deviceAttachFunc(recordDeviceAttach, &contexts[0]);
	Gamepad_deviceRemoveFunc(recordDeviceRemove, &contexts[1]);
	Gamepad_buttonDownFunc(recordButtonDown, &contexts[2]);
	Gamepad_buttonUpFunc(recordButtonUp, &contexts[3]);
	Gamepad_axisMoveFunc(recordAxisMove, &contexts[4]);

	XInputStandin_connect(0);
	Gamepad_init();
	// Read while the controller is listed: after the disconnect below, index 0 no longer holds it,
	// yet the remove event still needs its identifier.
	uint32_t id = first();
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_START);
	Gamepad_processEvents();
	XInputStandin_setButtons(0, 0);
	// The release and the trigger pull wait for the same processEvents call, which reports buttons
	// before axes. The right trigger is axis 5, and 255 / 255 gives 1.0.
	XInputStandin_setTriggers(0, 0, 255);
	Gamepad_processEvents();
	XInputStandin_disconnect(0);
	Gamepad_processEvents();

	EXPECT_EQ((Events{ attached(id), downEvent(id, 4), upEvent(id, 4), axisEvent(id, 5, 1.0f, 0.0f),
		removeEvent(id) }), recordedEvents);
	EXPECT_EQ((Contexts{ &contexts[0], &contexts[2], &contexts[3], &contexts[4], &contexts[1] }),
		recordedContexts());
}

TEST_F(Registry, RegistrationReplacesCallbackAndContext) {
	Gamepad_deviceAttachFunc(ignoreAttach, &contexts[0]);
	Gamepad_deviceAttachFunc(recordDeviceAttach, &contexts[5]);
	EXPECT_EQ(&contexts[5], Gamepad_deviceAttachContext);

	XInputStandin_connect(0);
	Gamepad_init();
	// Had the first callback stayed, nothing would be recorded; had only its context stayed, the
	// next check would see element 0.
	EXPECT_EQ(Events{ attached(first()) }, recordedEvents);
	EXPECT_EQ(Contexts{ &contexts[5] }, recordedContexts());
}

TEST_F(Registry, NullSwitchesANotificationOffWhileStatesAreTracked) {
	Gamepad_buttonUpFunc(recordButtonUp, &contexts[3]);
	Gamepad_buttonDownFunc(recordButtonDown, &contexts[2]);
	Gamepad_buttonDownFunc(NULL, &contexts[2]);
	EXPECT_EQ(nullptr, Gamepad_buttonDownCallback);

	XInputStandin_connect(0);
	Gamepad_init();
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_BACK);
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_TRUE(Gamepad_deviceAtIndex(0)->buttonStates[5]);

	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();
	// The release is reported only because the unannounced press was stored as the previous state.
	EXPECT_EQ(Events{ upEvent(first(), 5) }, recordedEvents);
	EXPECT_EQ(Contexts{ &contexts[3] }, recordedContexts());
}

TEST_F(Registry, AChangeTakesEffectAtTheNextNotification) {
	// No attach callback is registered, so init records nothing and the hook first runs on the
	// press of A. That press carries element 6; B and X, from the same processEvents call, already
	// carry element 7.
	Gamepad_buttonDownFunc(recordButtonDown, &contexts[6]);
	onRecordedEvent = [](const RecordedEvent &, struct Gamepad_device *) {
		Gamepad_buttonDownFunc(recordButtonDown, &contexts[7]);
	};
	XInputStandin_connect(0);
	Gamepad_init();
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X);
	Gamepad_processEvents();

	EXPECT_EQ((Events{ downEvent(first(), 10), downEvent(first(), 11), downEvent(first(), 12) }), recordedEvents);
	EXPECT_EQ((Contexts{ &contexts[6], &contexts[7], &contexts[7] }), recordedContexts());
}

}
