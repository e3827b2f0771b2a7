/* The callback registry: each pair is replaced as a whole, null switches a
   notification off, contexts arrive unchanged, and the globals are read at
   the moment of each notification. Driven through the XInput backend over
   its stand-in. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "xinput_standin.h"

namespace {

/* Which callback ran, with which context. */
struct Call {
	// Holds the button or axis number. Attach and remove have no such number and record 0.
	std::string name;
	void * context;
	uint32_t number;

	// Lets EXPECT_EQ compare whole vectors of calls, so a missing, extra or reordered notification
	// fails as well as a wrong context.
	bool operator==(const Call & other) const {
		return name == other.name && context == other.context && number == other.number;
	}
};

void PrintTo(const Call & call, std::ostream * out) {
	*out << call.name << "(number " << call.number << ", context " << call.context << ")";
}

// The callbacks are plain functions and cannot capture a fixture, so they record into this shared
// list, which SetUp empties.
std::vector<Call> calls;
// Only the addresses matter: each registration passes a different element, so a context handed to
// the wrong callback shows up in the comparison.
int contexts[8];

void attachFirst(struct Gamepad_device *, void * context) { calls.push_back({ "attachFirst", context, 0 }); }
void attachSecond(struct Gamepad_device *, void * context) { calls.push_back({ "attachSecond", context, 0 }); }
void removed(struct Gamepad_device *, void * context) { calls.push_back({ "remove", context, 0 }); }
void buttonUp(struct Gamepad_device *, uint32_t button, double, void * context) { calls.push_back({ "up", context, button }); }
void axisMoved(struct Gamepad_device *, uint32_t axis, float, float, double, void * context) { calls.push_back({ "axis", context, axis }); }
void buttonDownSecond(struct Gamepad_device *, uint32_t button, double, void * context) {
	calls.push_back({ "downSecond", context, button });
}

/* Swaps in another button-down callback from inside a notification. */
void buttonDownFirst(struct Gamepad_device *, uint32_t button, double, void * context) {
	calls.push_back({ "downFirst", context, button });
	// The call in progress is recorded first with the context it received; from here on the
	// registered pair is buttonDownSecond with contexts[7].
	Gamepad_buttonDownFunc(buttonDownSecond, &contexts[7]);
}

class Registry : public ::testing::Test {
protected:
	void SetUp() override {
		Gamepad_shutdown();
		XInputStandin_reset();
		clearAll();
		calls.clear();
	}

	void TearDown() override {
		Gamepad_shutdown();
		clearAll();
	}

	static void clearAll() {
		Gamepad_deviceAttachFunc(NULL, NULL);
		Gamepad_deviceRemoveFunc(NULL, NULL);
		Gamepad_buttonDownFunc(NULL, NULL);
		Gamepad_buttonUpFunc(NULL, NULL);
		Gamepad_axisMoveFunc(NULL, NULL);
	}
};

TEST_F(Registry, EveryContextArrivesUnchanged) {
	Gamepad_deviceAttachFunc(attachFirst, &contexts[0]);
	Gamepad_deviceRemoveFunc(removed, &contexts[1]);
	Gamepad_buttonDownFunc(buttonDownSecond, &contexts[2]);
	Gamepad_buttonUpFunc(buttonUp, &contexts[3]);
	Gamepad_axisMoveFunc(axisMoved, &contexts[4]);

	XInputStandin_connect(0);
	Gamepad_init();
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_START);
	Gamepad_processEvents();
	XInputStandin_setButtons(0, 0);
	// Two scripted changes precede one processEvents, so a single pass has to report both: the
	// release of button 4 first, then axis 5, the right trigger.
	XInputStandin_setTriggers(0, 0, 40);
	Gamepad_processEvents();
	XInputStandin_disconnect(0);
	Gamepad_processEvents();

	EXPECT_EQ((std::vector<Call>{ { "attachFirst", &contexts[0], 0 }, { "downSecond", &contexts[2], 4 },
		{ "up", &contexts[3], 4 }, { "axis", &contexts[4], 5 }, { "remove", &contexts[1], 0 } }), calls);
}

TEST_F(Registry, RegistrationReplacesCallbackAndContext) {
	Gamepad_deviceAttachFunc(attachFirst, &contexts[0]);
	// Both registrations happen before init, so the single attach that init reports shows which
	// pair survived.
	Gamepad_deviceAttachFunc(attachSecond, &contexts[5]);
	EXPECT_EQ(&contexts[5], Gamepad_deviceAttachContext);

	XInputStandin_connect(0);
	Gamepad_init();
	EXPECT_EQ((std::vector<Call>{ { "attachSecond", &contexts[5], 0 } }), calls);
}

TEST_F(Registry, NullSwitchesANotificationOffWhileStatesAreTracked) {
	Gamepad_buttonUpFunc(buttonUp, &contexts[3]);
	Gamepad_buttonDownFunc(buttonDownSecond, &contexts[2]);
	// The context stays non-null here, so it is the null callback alone that silences the
	// notification.
	Gamepad_buttonDownFunc(NULL, &contexts[2]);
	EXPECT_EQ(nullptr, Gamepad_buttonDownCallback);

	XInputStandin_connect(0);
	Gamepad_init();
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_BACK);
	Gamepad_processEvents();
	EXPECT_EQ(std::vector<Call>{}, calls);
	// BACK is button 5. Its press was recorded without a notification; otherwise the release below
	// would be no change and buttonUp would not run.
	EXPECT_TRUE(Gamepad_deviceAtIndex(0)->buttonStates[5]);

	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();
	EXPECT_EQ((std::vector<Call>{ { "up", &contexts[3], 5 } }), calls);
}

TEST_F(Registry, AChangeTakesEffectAtTheNextNotification) {
	Gamepad_buttonDownFunc(buttonDownFirst, &contexts[6]);
	XInputStandin_connect(0);
	Gamepad_init();
	// One packet presses buttons 10, 11 and 12. The first notification swaps the callback, so 11
	// and 12 must already reach the second one within the same processEvents call.
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X);
	Gamepad_processEvents();

	EXPECT_EQ((std::vector<Call>{ { "downFirst", &contexts[6], 10 }, { "downSecond", &contexts[7], 11 },
		{ "downSecond", &contexts[7], 12 } }), calls);
}

}
