/* XInput polling: change detection, the control layout, removal while polling, timestamps. */
#include "xinput_fixture.h"

#include <string>

namespace {

class XInputPolling : public XInputTest {};

// Pairs a button number of the library with the XInput bit that must drive it. The two part ways
// after 9: button 10 is bit 12, so a plain shift by the button number would fail from there on.
struct ButtonCase {
	uint32_t button;
	WORD mask;
};

/* The whole layout: buttons 0 to 9 on bits 0 to 9, 10 to 13 on bits 12 to 15. */
const ButtonCase buttonLayout[] = {
	{ 0, XINPUT_GAMEPAD_DPAD_UP }, { 1, XINPUT_GAMEPAD_DPAD_DOWN },
	{ 2, XINPUT_GAMEPAD_DPAD_LEFT }, { 3, XINPUT_GAMEPAD_DPAD_RIGHT },
	{ 4, XINPUT_GAMEPAD_START }, { 5, XINPUT_GAMEPAD_BACK },
	{ 6, XINPUT_GAMEPAD_LEFT_THUMB }, { 7, XINPUT_GAMEPAD_RIGHT_THUMB },
	{ 8, XINPUT_GAMEPAD_LEFT_SHOULDER }, { 9, XINPUT_GAMEPAD_RIGHT_SHOULDER },
	{ 10, XINPUT_GAMEPAD_A }, { 11, XINPUT_GAMEPAD_B },
	{ 12, XINPUT_GAMEPAD_X }, { 13, XINPUT_GAMEPAD_Y },
};

TEST_F(XInputPolling, EveryButtonOnItsBit) {
	uint32_t id = startWith({ 1 });
	// The pointer is kept for the whole loop, which is valid only because pad 1 stays connected
	// and its record is not removed.
	struct Gamepad_device * device = Gamepad_deviceAtIndex(0);

	for (const ButtonCase & entry : buttonLayout) {
		SCOPED_TRACE("button " + std::to_string(entry.button) + " mask " + std::to_string(entry.mask));
		XInputStandin_setButtons(1, entry.mask);
		Gamepad_processEvents();
		EXPECT_EQ(Events{ downEvent(id, entry.button) }, recordedEvents);
		EXPECT_TRUE(device->buttonStates[entry.button]);
		// Cleared so that the next comparison sees the release alone.
		recordedEvents.clear();

		XInputStandin_setButtons(1, 0);
		Gamepad_processEvents();
		EXPECT_EQ(Events{ upEvent(id, entry.button) }, recordedEvents);
		EXPECT_FALSE(device->buttonStates[entry.button]);
		recordedEvents.clear();
	}

	/* The two reserved bits are never reported. */
	XInputStandin_setButtons(1, 0x0C00);
	// 0x0C00 sets bits 10 and 11, the gap between button 9 and button 10 in the layout.
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents);
}

TEST_F(XInputPolling, ChangesOfOneCallComeInButtonOrder) {
	uint32_t id = startWith({ 0 });

	// B is down before A is added, yet both changes fall into one poll, so the order of pressing
	// is lost and the button number decides: 10 comes before 11.
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_B);
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_A);
	Gamepad_processEvents();
	EXPECT_EQ((Events{ downEvent(id, 10), downEvent(id, 11) }), recordedEvents);

	recordedEvents.clear();
	// Here B stays held and gives nothing, A is released and up is pressed. Presses and releases
	// share one walk in button order, so down 0 precedes up 10.
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_B);
	Gamepad_processEvents();
	EXPECT_EQ((Events{ downEvent(id, 0), upEvent(id, 10) }), recordedEvents);
}

// A poll compares the current state with the last one reported. X is set and cleared before the
// poll, so both are equal and no event results.
TEST_F(XInputPolling, PressAndReleaseBetweenCallsIsNotSeen) {
	startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_X);
	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents);
}

// Raw stick and trigger values with the one axis they must move. Each row displaces a single
// control, so a second event in the list would mean that axes are mixed up.
struct AxisCase {
	const char * name;
	uint32_t axis;
	SHORT lx, ly, rx, ry;
	BYTE left, right;
	float expected;
};

TEST_F(XInputPolling, AxesAreScaledWithoutDeadZoneOrClamping) {
	const AxisCase cases[] = {
		{ "left stick fully left", 0, -32768, 0, 0, 0, 0, 0, -32768 / 32767.0f },
		{ "left stick one unit right", 0, 1, 0, 0, 0, 0, 0, 1 / 32767.0f },
		{ "left stick fully up", 1, 0, 32767, 0, 0, 0, 0, 1.0f },
		{ "right stick half right", 2, 0, 0, 16384, 0, 0, 0, 16384 / 32767.0f },
		{ "right stick fully down", 3, 0, 0, 0, -32768, 0, 0, -32768 / 32767.0f },
		{ "left trigger fully pulled", 4, 0, 0, 0, 0, 255, 0, 1.0f },
		{ "right trigger one step", 5, 0, 0, 0, 0, 0, 1, 1 / 255.0f },
	};
	// The quotient is about -1.00003. This check makes sure that float keeps it apart from -1, as
	// otherwise the fully left and fully down rows could not reveal clamping.
	EXPECT_LT(-32768 / 32767.0f, -1.0f);

	for (const AxisCase & entry : cases) {
		SCOPED_TRACE(entry.name);
		// A restart for each row puts all axes back to 0, which the expected previous value relies
		// on, and gives the pad a new identifier.
		Gamepad_shutdown();
		XInputStandin_reset();
		recordedEvents.clear();
		uint32_t id = startWith({ 0 });

		XInputStandin_setLeftStick(0, entry.lx, entry.ly);
		XInputStandin_setRightStick(0, entry.rx, entry.ry);
		XInputStandin_setTriggers(0, entry.left, entry.right);
		Gamepad_processEvents();
		// The third argument is the new value and the fourth the previous one; the return to rest
		// below swaps them.
		EXPECT_EQ(Events{ axisEvent(id, entry.axis, entry.expected, 0.0f) }, recordedEvents);
		EXPECT_EQ(entry.expected, Gamepad_deviceAtIndex(0)->axisStates[entry.axis]);

		/* Back to rest: the previous value is the one just reported. */
		recordedEvents.clear();
		XInputStandin_setLeftStick(0, 0, 0);
		XInputStandin_setRightStick(0, 0, 0);
		XInputStandin_setTriggers(0, 0, 0);
		Gamepad_processEvents();
		EXPECT_EQ(Events{ axisEvent(id, entry.axis, 0.0f, entry.expected) }, recordedEvents);
		recordedEvents.clear();
	}
}

TEST_F(XInputPolling, AllSixAxesInOrderInOneCall) {
	uint32_t id = startWith({ 0 });
	// The controls are set in the reverse of the axis order to show that the order of the setters
	// has no influence. The triggers give 51 / 255 = 0.2 and 102 / 255 = 0.4.
	XInputStandin_setTriggers(0, 51, 102);
	XInputStandin_setRightStick(0, 300, -300);
	XInputStandin_setLeftStick(0, -100, 100);
	Gamepad_processEvents();
	EXPECT_EQ((Events{
		axisEvent(id, 0, -100 / 32767.0f, 0.0f), axisEvent(id, 1, 100 / 32767.0f, 0.0f),
		axisEvent(id, 2, 300 / 32767.0f, 0.0f), axisEvent(id, 3, -300 / 32767.0f, 0.0f),
		axisEvent(id, 4, 51 / 255.0f, 0.0f), axisEvent(id, 5, 102 / 255.0f, 0.0f) }), recordedEvents);
}

TEST_F(XInputPolling, PacketNumberAloneChangesNothing) {
	startWith({ 0 });
	// A new packet number may come with unchanged controls, so events must follow from the values
	// and not from the number.
	XInputStandin_setPacketNumber(0, 77);
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents);
}

// The recorder notes the device's state inside the callback. A button's state is written after its
// callback and an axis value before it, an asymmetry that callers can observe.
TEST_F(XInputPolling, CallbacksSeeOldButtonStateAndNewAxisState) {
	startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	XInputStandin_setTriggers(0, 255, 0);
	Gamepad_processEvents();
	// The trigger stays at 255, so the second poll adds only the release and the total is three.
	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();

	ASSERT_EQ(3u, recordedEvents.size());
	EXPECT_EQ(EventKind::down, recordedEvents[0].kind);
	EXPECT_FALSE(recordedEvents[0].buttonSeen) << "buttonStates[10] seen by down";
	EXPECT_EQ(EventKind::axis, recordedEvents[1].kind);
	EXPECT_EQ(1.0f, recordedEvents[1].axisSeen) << "axisStates[4] seen by the axis callback";
	EXPECT_EQ(EventKind::up, recordedEvents[2].kind);
	EXPECT_TRUE(recordedEvents[2].buttonSeen) << "buttonStates[10] seen by up";
}

TEST_F(XInputPolling, UnpluggingTheSecondOfThreeRestartsThePass) {
	uint32_t a = startWith({ 0, 1, 2 });
	unsigned before[3];
	for (DWORD userIndex = 0; userIndex < 3; userIndex++) {
		// The counts are taken after init so that reads made while starting do not enter the
		// differences below.
		before[userIndex] = XInputStandin_stateCalls(userIndex);
	}

	XInputStandin_disconnect(1);
	// The pass reads pad 0, fails on pad 1 and removes it, then starts again with pads 0 and 2.
	// That gives 2, 1 and 1 reads; continuing by position in the shortened list could skip a pad.
	Gamepad_processEvents();
	EXPECT_EQ(Events{ removeEvent(a + 1) }, recordedEvents);
	EXPECT_EQ(2u, XInputStandin_stateCalls(0) - before[0]) << "first controller read twice";
	EXPECT_EQ(1u, XInputStandin_stateCalls(1) - before[1]);
	EXPECT_EQ(1u, XInputStandin_stateCalls(2) - before[2]) << "third controller read once";
	ASSERT_EQ(2u, Gamepad_numDevices());
	EXPECT_EQ(a, idAt(0));
	EXPECT_EQ(a + 2, idAt(1));

	/* The one now first leaves next: exactly it goes. */
	recordedEvents.clear();
	XInputStandin_disconnect(0);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ removeEvent(a) }, recordedEvents);
	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(a + 2, idAt(0));
}

TEST_F(XInputPolling, OtherStateFailureKeepsTheDeviceAndItsChanges) {
	uint32_t id = startWith({ 0, 1 });
	// A failure that does not mean disconnection must leave the record listed and its state
	// untouched, so that the press of Y is still a change once reads succeed again.
	XInputStandin_setStateResult(0, 5);
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_Y);
	XInputStandin_setButtons(1, XINPUT_GAMEPAD_Y);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ downEvent(id + 1, 13) }, recordedEvents);
	EXPECT_EQ(2u, Gamepad_numDevices());

	recordedEvents.clear();
	XInputStandin_setStateResult(0, 0);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ downEvent(id, 13) }, recordedEvents);
}

TEST_F(XInputPolling, NestedProcessEventsReturnsAtOnce) {
	uint32_t id = startWith({ 0, 1 });
	unsigned nestedReads = 0;
	// Runs for both presses of pad 0 and measures how many state reads the nested poll makes.
	// Reading there would report changes the outer pass is still working through.
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::down && event.deviceID == id) {
			unsigned reads = XInputStandin_stateCalls(0) + XInputStandin_stateCalls(1);
			Gamepad_processEvents();
			nestedReads = XInputStandin_stateCalls(0) + XInputStandin_stateCalls(1) - reads;
		}
	};
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
	XInputStandin_setButtons(1, XINPUT_GAMEPAD_A);
	Gamepad_processEvents();

	EXPECT_EQ(0u, nestedReads);
	EXPECT_EQ((Events{ downEvent(id, 10), downEvent(id, 11), downEvent(id + 1, 10) }), recordedEvents);

	/* The guard is cleared again afterwards. */
	recordedEvents.clear();
	onRecordedEvent = nullptr;
	XInputStandin_setButtons(1, 0);
	// With the guard left set, this poll would return at once and the release would be missing.
	Gamepad_processEvents();
	EXPECT_EQ(Events{ upEvent(id + 1, 10) }, recordedEvents);
}

TEST_F(XInputPolling, NothingHappensWhenStopped) {
	XInputStandin_connect(0);
	Gamepad_processEvents();
	EXPECT_EQ(0u, XInputStandin_stateCalls(0));
	Gamepad_init();
	Gamepad_shutdown();
	unsigned reads = XInputStandin_stateCalls(0);
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	Gamepad_processEvents();
	EXPECT_EQ(reads, XInputStandin_stateCalls(0));
	// The total of one also shows that stopping reports no removal for the listed pad.
	EXPECT_EQ(1u, recordedEvents.size()) << "only the attach at init";
}

/* The frequency is asked for once per process, so this keeps the stand-in's
   10 MHz, which an earlier case in the same process may have fetched. */
TEST_F(XInputPolling, TimestampsAreCounterOverFrequencyWithOneReadingEach) {
	// At 10 MHz the counter starts at 50000000 / 10000000 = 5.0 seconds, and each reading moves it
	// by 0.25. Two presses, one axis and two releases must therefore carry 5.0 to 6.0 without a
	// gap; an extra reading would shift the later ones. Quarters are exact in binary, so plain
	// equality works.
	startWith({ 0 });
	XInputStandin_setCounter(50000000);
	XInputStandin_setCounterStep(2500000);
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_A);
	XInputStandin_setTriggers(0, 10, 0);
	Gamepad_processEvents();
	unsigned queries = XInputStandin_frequencyQueries();
	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();

	ASSERT_EQ(5u, recordedEvents.size());
	const double expected[] = { 5.0, 5.25, 5.5, 5.75, 6.0 };
	for (size_t i = 0; i < 5; i++) {
		EXPECT_EQ(expected[i], recordedEvents[i].timestamp) << "notification " << i;
	}
	EXPECT_EQ(5u, XInputStandin_counterReads());
	EXPECT_LE(queries, 1u);
	EXPECT_EQ(queries, XInputStandin_frequencyQueries()) << "no second frequency query";
}

TEST_F(XInputPolling, UnregisteredCallbackCostsNoCounterReading) {
	uint32_t id = startWith({ 0 });
	// Only the press and axis callbacks are removed. The release callback stays, so the later
	// release is reported and costs the single reading.
	Gamepad_buttonDownFunc(NULL, NULL);
	Gamepad_axisMoveFunc(NULL, NULL);
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	XInputStandin_setLeftStick(0, 100, 0);
	Gamepad_processEvents();

	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_EQ(0u, XInputStandin_counterReads());
	EXPECT_EQ(0u, XInputStandin_frequencyQueries());
	EXPECT_TRUE(Gamepad_deviceAtIndex(0)->buttonStates[10]) << "states are tracked all the same";
	EXPECT_EQ(100 / 32767.0f, Gamepad_deviceAtIndex(0)->axisStates[0]);

	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ upEvent(id, 10) }, recordedEvents);
	EXPECT_EQ(1u, XInputStandin_counterReads());
}

TEST_F(XInputPolling, PollingAllocatesNothing) {
	startWith({ 0, 1, 2 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	XInputStandin_setLeftStick(1, 1000, -1000);
	// The failing pad 2 brings the error path into the measurement.
	XInputStandin_setStateResult(2, 5);

	long before = allocHooks_allocations();
	Gamepad_processEvents();
	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();
	EXPECT_EQ(before, allocHooks_allocations());
	// Two presses or releases of pad 0 and two axes of pad 1, which proves that the polls did real
	// work.
	EXPECT_EQ(4u, recordedEvents.size());
}

}
