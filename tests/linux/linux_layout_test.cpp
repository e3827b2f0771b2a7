/* Layout of a Linux device record: button and axis numbering, hats, normalisation, state at
   attach. */
#include "linux_fixture.h"

#include <math.h>
#include <stdint.h>

#include "Gamepad_describe.h"

/* Buttons, axes and their codes, values, and the state held at attach. */
class LinuxLayout : public LinuxTest {};

namespace {

// Button indices come from ascending key codes in two runs, BTN_MISC up to KEY_MAX and then the
// codes below BTN_MISC. BTN_0 equals BTN_MISC and so is button 0, while KEY_ESC, the lowest code
// of this node, is button 7. Pressing each key in table order shows which index its code was
// given.
TEST_F(LinuxLayout, ButtonsFollowKeyCodeOrderFromBtnMiscThenKeyboardCodes) {
	// Given out of order; the keyboard codes below BTN_MISC come after all the others.
	addGamepad(0, "Pad", {BTN_TRIGGER_HAPPY3, BTN_SOUTH, KEY_UP, BTN_MODE, BTN_0, KEY_MAX,
		BTN_DPAD_LEFT, KEY_VOLUMEUP, BTN_THUMBR, KEY_ESC}, {});
	Gamepad_init();
	ASSERT_EQ(1u, Gamepad_numDevices());
	ASSERT_EQ(10u, device(0)->numButtons);
	clearEvents();

	struct Case {
		int code;
		int button;
	};
	const Case table[] = {
		{BTN_0, 0}, {BTN_SOUTH, 1}, {BTN_MODE, 2}, {BTN_THUMBR, 3},
		{BTN_DPAD_LEFT, 4}, {BTN_TRIGGER_HAPPY3, 5}, {KEY_MAX, 6},
		{KEY_ESC, 7}, {KEY_UP, 8}, {KEY_VOLUMEUP, 9},
	};
	for (const Case & row : table) {
		send(0, EV_KEY, row.code, 1);
		send(0, EV_KEY, row.code, 0);
	}
	send(0, EV_KEY, KEY_A, 1);  // not a key of this node
	// Code 0, which the node does not have either; neither press may appear among the expected
	// events.
	send(0, EV_KEY, KEY_RESERVED, 1);
	sync(0);
	Gamepad_processEvents();

	Events expected;
	for (const Case & row : table) {
		expected.push_back(downEvent(id(0), row.button));
		expected.push_back(upEvent(id(0), row.button));
	}
	EXPECT_EQ(expected, recordedEvents);
}

// Eight axes are declared and six are counted: the two multi-touch codes take no index, so they
// leave no gap in the numbering. The order is that of the codes, not of the declaration, which
// puts ABS_MISC after the hats.
TEST_F(LinuxLayout, AxesFollowAbsoluteCodeOrderWithoutMultiTouch) {
	addGamepad(0, "Pad", {BTN_SOUTH},
		{{ABS_HAT0Y, -1, 1, 0}, {ABS_RZ, 0, 255, 0}, {ABS_X, 0, 255, 0},
		 {ABS_MT_POSITION_X, 0, 255, 0},
		 {ABS_MISC, 0, 255, 0}, {ABS_HAT0X, -1, 1, 0}, {ABS_Y, 0, 255, 0}, {ABS_MT_SLOT, 0, 9, 0}});
	Gamepad_init();
	ASSERT_EQ(1u, Gamepad_numDevices());
	ASSERT_EQ(6u, device(0)->numAxes);
	clearEvents();

	struct Case {
		int code;
		int axis;
		int32_t value;
		float expected;
	};
	const Case table[] = {
		{ABS_X, 0, 255, 1.0f}, {ABS_Y, 1, 255, 1.0f}, {ABS_RZ, 2, 255, 1.0f},
		{ABS_HAT0X, 3, 1, 1.0f}, {ABS_HAT0Y, 4, -1, -1.0f}, {ABS_MISC, 5, 255, 1.0f},
	};
	for (const Case & row : table) {
		send(0, EV_ABS, row.code, row.value);
	}
	send(0, EV_ABS, ABS_MT_POSITION_X, 200);
	sync(0);
	Gamepad_processEvents();

	Events expected;
	for (const Case & row : table) {
		// The value before the move: a hat declared at 0 rests in its centre, while 0 on a 0..255
		// axis is its minimum, -1.
		float initial = (row.code == ABS_HAT0X || row.code == ABS_HAT0Y) ? 0.0f : -1.0f;
		expected.push_back(axisEvent(id(0), row.axis, row.expected, initial));
	}
	EXPECT_EQ(expected, recordedEvents);
}

TEST_F(LinuxLayout, HatCodesAreHatsOnlyWithTheRangeMinusOneToOne) {
	// A d-pad hat, an analog trigger on a hat code (0..255) and a hat code with a wide range.
	addGamepad(0, "Pad", {BTN_SOUTH},
		{{ABS_HAT0X, -1, 1, 0}, {ABS_HAT1Y, -127, 127, 0}, {ABS_HAT2X, 0, 255, 0}});
	Gamepad_init();
	clearEvents();

	struct Case {
		int code;
		int32_t value;
		float expected;
	};
	// The values 5 and 26 tell scaling from a bare direction, which would be 1 for both. On
	// -127..127, 5 gives 132 * 2 / 254 - 1, about 0.039; on 0..255, 26 gives about -0.796.
	const Case table[] = {
		{ABS_HAT0X, -1, -1.0f}, {ABS_HAT0X, 1, 1.0f}, {ABS_HAT0X, 0, 0.0f},
		{ABS_HAT1Y, -127, -1.0f}, {ABS_HAT1Y, 5, (float) (132.0 * 2.0 / 254.0 - 1.0)},
		{ABS_HAT1Y, 0, 0.0f},
		{ABS_HAT2X, 26, (float) (26.0 * 2.0 / 255.0 - 1.0)}, {ABS_HAT2X, 255, 1.0f},
		{ABS_HAT2X, 0, -1.0f},
	};
	for (const Case & row : table) {
		SCOPED_TRACE("hat code " + std::to_string(row.code) + " value " +
			std::to_string(row.value));
		send(0, EV_ABS, row.code, row.value);
		// One report and one poll for each row, because the state checked below holds just the
		// latest value of an axis.
		sync(0);
		Gamepad_processEvents();
		uint32_t axis = row.code == ABS_HAT0X ? 0 : row.code == ABS_HAT1Y ? 1 : 2;
		EXPECT_EQ(row.expected, device(0)->axisStates[axis]);
	}
}

/* What the backend tells Java of each control: its key or ABS code, a hat
   read as a direction marked, the bus and version of the node's input_id. */
TEST_F(LinuxLayout, DescribesEachControlByItsCode) {
	addGamepad(0, "Pad", {BTN_EAST, KEY_UP, BTN_SOUTH},
		{{ABS_HAT0X, -1, 1, 0}, {ABS_HAT2X, 0, 255, 0}, {ABS_X, -127, 127, 0}});
	Gamepad_init();
	ASSERT_EQ(1u, Gamepad_numDevices());
	const struct Gamepad_device * pad = device(0);

	EXPECT_EQ(GAMEPAD_BACKEND_EVDEV, Gamepad_describeBackend());
	EXPECT_EQ(BUS_USB, Gamepad_describeBus(pad));
	EXPECT_EQ(0, Gamepad_describeVersion(pad));
	// Indices follow the code order of the layout, not the order of declaration: SOUTH, EAST, then
	// the keyboard code KEY_UP.
	EXPECT_EQ(BTN_SOUTH, Gamepad_describeButton(pad, 0));
	EXPECT_EQ(BTN_EAST, Gamepad_describeButton(pad, 1));
	EXPECT_EQ(KEY_UP, Gamepad_describeButton(pad, 2));
	EXPECT_EQ(ABS_X, Gamepad_describeAxis(pad, 0));
	EXPECT_EQ(GAMEPAD_CODE_HAT | ABS_HAT0X, Gamepad_describeAxis(pad, 1));
	EXPECT_EQ(ABS_HAT2X, Gamepad_describeAxis(pad, 2)) << "a trigger on a hat code is a plain axis";
}

// The expected value is (value - minimum) * 2 / (maximum - minimum) - 1, limited to -1..1, so 128
// in 0..255 gives about 0.004. A range that is empty or reversed gives 0 for any value. The full
// 32-bit rows have a width of 4294967295, which does not fit in an int32_t, so the subtraction
// needs a wider type.
TEST_F(LinuxLayout, PlainAxesNormaliseFromTheReportedRange) {
	struct Case {
		const char * what;
		int32_t minimum;
		int32_t maximum;
		int32_t value;
		float expected;
	};
	const Case table[] = {
		{"byte minimum", 0, 255, 0, -1.0f},
		{"byte maximum", 0, 255, 255, 1.0f},
		{"byte middle", 0, 255, 128, (float) (128.0 * 2.0 / 255.0 - 1.0)},
		{"signed 16-bit centre", -32768, 32767, 0, (float) (32768.0 * 2.0 / 65535.0 - 1.0)},
		{"signed 16-bit minimum", -32768, 32767, -32768, -1.0f},
		{"full 32-bit minimum", INT32_MIN, INT32_MAX, INT32_MIN, -1.0f},
		{"full 32-bit maximum", INT32_MIN, INT32_MAX, INT32_MAX, 1.0f},
		{"full 32-bit zero", INT32_MIN, INT32_MAX, 0,
			(float) (2147483648.0 * 2.0 / 4294967295.0 - 1.0)},
		{"minimum equals maximum", 5, 5, 5, 0.0f},
		{"minimum equals maximum, other value", 5, 5, INT32_MAX, 0.0f},
		{"minimum above maximum", 10, 0, 5, 0.0f},
		{"above the maximum is clamped", 0, 255, 300, 1.0f},
		{"below the minimum is clamped", 0, 255, INT32_MIN, -1.0f},
	};
	unsigned int number = 0;
	for (const Case & row : table) {
		// Each row becomes a node of its own: ABS_X holds the value already at attach, and ABS_Y
		// starts at the minimum and gets the value by an event later.
		addGamepad(number++, row.what, {BTN_SOUTH}, {{ABS_X, row.minimum, row.maximum, row.value},
			{ABS_Y, row.minimum, row.maximum, row.minimum}});
	}
	Gamepad_init();
	ASSERT_EQ(sizeof(table) / sizeof(table[0]), Gamepad_numDevices());
	clearEvents();

	// State at attach and the event path must agree: ABS_Y moves to the same value.
	number = 0;
	for (const Case & row : table) {
		send(number, EV_ABS, ABS_Y, row.value);
		sync(number++);
	}
	Gamepad_processEvents();

	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		// Relies on the devices being listed in the order of their node numbers, which is the
		// order of the rows.
		const Case & row = table[index];
		SCOPED_TRACE(row.what);
		float atAttach = device(index)->axisStates[0];
		float afterEvent = device(index)->axisStates[1];
		EXPECT_TRUE(isfinite(atAttach)) << atAttach;
		// The comparison is exact: the expected numbers are computed in double and narrowed to
		// float once, at the end.
		EXPECT_EQ(row.expected, atAttach);
		EXPECT_EQ(row.expected, afterEvent);
	}
}

// An attach is announced with the record at rest, and whatever differs from rest follows as
// ordinary events, buttons before axes, before the next device is announced. EAST and WEST are
// buttons 1 and 3, X and HAT0Y are axes 0 and 3. "Resting" has nothing to report, while the
// trigger goes from the record's 0 to -1.
TEST_F(LinuxLayout, StateHeldAtAttachIsReportedRightAfterTheAttach) {
	addStandardPad(0, "Held");
	fakeKernel_setState(0, EV_KEY, BTN_EAST, 1);
	fakeKernel_setState(0, EV_KEY, BTN_WEST, 1);
	fakeKernel_setState(0, EV_ABS, ABS_X, 127);
	fakeKernel_setState(0, EV_ABS, ABS_HAT0Y, -1);
	addStandardPad(1, "Resting");
	// A trigger rests at its minimum, which is -1.
	addGamepad(2, "Trigger", {BTN_SOUTH}, {{ABS_Z, 0, 255, 0}});
	bool stateSeenAtAttach = true;
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device *) {
		if (event.kind == EventKind::attach) {
			// The device being announced is the last one in the list at this moment.
			struct Gamepad_device * last = device(Gamepad_numDevices() - 1);
			for (uint32_t index = 0; index < last->numButtons; index++) {
				stateSeenAtAttach = stateSeenAtAttach && !last->buttonStates[index];
			}
			for (uint32_t index = 0; index < last->numAxes; index++) {
				stateSeenAtAttach = stateSeenAtAttach && last->axisStates[index] == 0.0f;
			}
		}
	};

	Gamepad_init();

	EXPECT_EQ((Events{attachEvent(id(0), 4, 4), downEvent(id(0), 1), downEvent(id(0), 3),
		axisEvent(id(0), 0, 1, 0), axisEvent(id(0), 3, -1, 0), attachEvent(id(1), 4, 4),
		attachEvent(id(2), 1, 1), axisEvent(id(2), 0, -1, 0)}), recordedEvents);
	EXPECT_EQ((Names{"Held", "Resting", "Trigger"}), attachedNames);
	EXPECT_TRUE(stateSeenAtAttach) << "the attach callback sees the record at rest";
	EXPECT_TRUE(device(0)->buttonStates[1]);
	EXPECT_EQ(-1.0f, device(2)->axisStates[0]);
	clearEvents();

	// Releasing a held button is a change; pressing it again as a repeat of the known state is not.
	send(0, EV_KEY, BTN_EAST, 1);
	send(0, EV_KEY, BTN_EAST, 0);
	sync(0);
	Gamepad_processEvents();
	EXPECT_EQ((Events{upEvent(id(0), 1)}), recordedEvents);
}

// Each row lets a callback interfere while A's held state is still to be delivered. That state
// must come once, or not at all if A is gone or the backend has shut down. The expected events use
// device numbers 0 and 1, since the real identifiers are known only after restart().
TEST_F(LinuxLayout, StateAtAttachSurvivesCallbacksThatCallBackIn) {
	// Devices numbered 0, 1 in the order they are announced; A is 0.
	struct Case {
		const char * what;
		RecordedEvent trigger;
		std::function<void()> react;
		Events expected;
		Names names;
		bool pressLater = true;  // EAST is pressed on A after init
	};
	const Case table[] = {
		{"the pad is unplugged and detected inside its attach", attachEvent(0, 4, 4),
			[] { fakeKernel_removeNode(0); Gamepad_detectDevices(); },
			{attachEvent(0, 4, 4), removeEvent(0), attachEvent(1, 4, 4), downEvent(1, 0)}, {"A", "B"},
			false},
		{"polling inside the attach reports the state once", attachEvent(0, 4, 4),
			[] { Gamepad_processEvents(); },
			{attachEvent(0, 4, 4), downEvent(0, 0), axisEvent(0, 0, 1, 0), attachEvent(1, 4, 4),
			 downEvent(1, 0), downEvent(0, 1)}, {"A", "B"}},
		// The press made meanwhile is part of the state queried then.
		{"a halt after the attach: the state comes with the next poll", attachEvent(0, 4, 4),
			[] { Gamepad_deliveryHalted = true; },
			{attachEvent(0, 4, 4), downEvent(0, 0), downEvent(0, 1), axisEvent(0, 0, 1, 0)}, {"A"}},
		{"shutdown inside the first initial value", downEvent(0, 0), [] { Gamepad_shutdown(); },
			{attachEvent(0, 4, 4), downEvent(0, 0)}, {"A"}},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		// Also shuts down after a row whose callback already did, so a second shutdown has to be
		// harmless.
		restart();
		addStandardPad(0, "A");
		fakeKernel_setState(0, EV_KEY, BTN_SOUTH, 1);
		fakeKernel_setState(0, EV_ABS, ABS_X, 127);
		addStandardPad(1, "B");
		fakeKernel_setState(1, EV_KEY, BTN_SOUTH, 1);
		// Converted after restart(), which moves the base of the identifiers.
		RecordedEvent trigger = withIDs(row.trigger);
		std::function<void()> react = row.react;
		onRecordedEvent = [trigger, react](const RecordedEvent & event, struct Gamepad_device *) {
			if (event == trigger) {
				react();
			}
		};

		Gamepad_init();
		// Cleared, and the halt lifted, so that the poll below runs undisturbed. In the halt row
		// that poll delivers A's state; B stays unannounced because only detection announces
		// devices.
		onRecordedEvent = nullptr;
		Gamepad_deliveryHalted = false;
		if (row.pressLater) {
			send(0, EV_KEY, BTN_EAST, 1);
			sync(0);
		}
		Gamepad_processEvents();

		EXPECT_EQ(withIDs(row.expected), recordedEvents);
		EXPECT_EQ(row.names, attachedNames);
	}
}

}  // namespace
