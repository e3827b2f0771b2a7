/* HID value decoding: axis normalisation with range widening, hat switches, buttons, timestamps. */
#include "hid_fixture.h"

#include <cmath>
#include <limits>

/* Its own suite, so that a run names the file a failure comes from. */
class HidValues : public HidTest {};

/* An axis of 0..255 gives -1, ~0.0039 and 1; 300 widens the maximum (1.0), after which 255 gives ~0.7. */
TEST_F(HidValues, AxisNormalisationWithRangeWidening) {
	Gamepad_init();
	int pad = addPad("axis:0:255");
	runLoop();
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	for (int64_t value : {0, 128, 255, 300, 255}) {
		report(pad, 1, value);
	}
	runLoop();
	EXPECT_FLOAT_EQ(0.7f, Gamepad_deviceAtIndex(0)->axisStates[0]) << "the state changes at report time";
	Gamepad_processEvents();
	const float expected[] = {-1.0f, 1.0f / 255.0f, 1.0f, 1.0f, 0.7f};
	ASSERT_EQ(5u, recordedEvents.size());
	float previous = 0.0f;
	for (size_t index = 0; index < 5; index++) {
		const RecordedEvent & event = recordedEvents[index];
		EXPECT_EQ(EventKind::axis, event.kind) << event;
		EXPECT_EQ(id, event.deviceID);
		EXPECT_NEAR(expected[index], event.value, 1e-6) << "report " << index;
		EXPECT_EQ(previous, event.lastValue) << "report " << index;
		previous = event.value;
	}
}

/* Every axis report queues an event, also when it repeats the current value;
   a button report queues one only when it changes the button's state. */
TEST_F(HidValues, RepeatedAxisValuesAreQueuedRepeatedButtonStatesAreNot) {
	Gamepad_init();
	int pad = addPad("axis:-10:10 buttons:1");
	runLoop();
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(pad, 1, 10);
	report(pad, 1, 10);
	report(pad, 2, 1);
	report(pad, 2, -7);
	report(pad, 2, 0);
	report(pad, 2, (int64_t) 1 << 40);
	runLoop();
	Gamepad_processEvents();
	EXPECT_EQ((Events{axisEvent(id, 0, 1, 0), axisEvent(id, 0, 1, 1), downEvent(id, 0), upEvent(id, 0), downEvent(id, 0)}),
		recordedEvents);
	EXPECT_TRUE(Gamepad_deviceAtIndex(0)->buttonStates[0]);
}

/* Hat decoding counts from the logical minimum; any value outside the
   logical range is centred, with or without a null state. */
TEST_F(HidValues, HatDecoding) {
	struct Case { const char * hat; int64_t value; float x; float y; };
	const Case cases[] = {
		// logical 0..7 with a null state: the eight directions; out of range is centred
		{"hat:0:7:null", 0, 0, -1}, {"hat:0:7:null", 1, 1, -1}, {"hat:0:7:null", 2, 1, 0}, {"hat:0:7:null", 3, 1, 1},
		{"hat:0:7:null", 4, 0, 1}, {"hat:0:7:null", 5, -1, 1}, {"hat:0:7:null", 6, -1, 0}, {"hat:0:7:null", 7, -1, -1},
		{"hat:0:7:null", 8, 0, 0}, {"hat:0:7:null", 15, 0, 0}, {"hat:0:7:null", -1, 0, 0},
		// logical 1..8 without a null state: whatever lies outside the range is centred
		{"hat:1:8", 1, 0, -1}, {"hat:1:8", 3, 1, 0}, {"hat:1:8", 8, -1, -1}, {"hat:1:8", 0, 0, 0}, {"hat:1:8", 9, 0, 0},
		{"hat:1:8", 10, 0, 0}, {"hat:1:8", 15, 0, 0},
		// logical 1..8 with a null state: 1 is up, 0 and 9 are centred
		{"hat:1:8:null", 1, 0, -1}, {"hat:1:8:null", 2, 1, -1}, {"hat:1:8:null", 8, -1, -1}, {"hat:1:8:null", 0, 0, 0},
		{"hat:1:8:null", 9, 0, 0},
		// logical 0..7 without a null state: cheap pads rest at 15 or 8
		{"hat:0:7", 0, 0, -1}, {"hat:0:7", 1, 1, -1}, {"hat:0:7", 7, -1, -1}, {"hat:0:7", 8, 0, 0},
		{"hat:0:7", 15, 0, 0}, {"hat:0:7", 9, 0, 0}, {"hat:0:7", -1, 0, 0},
		// a four-way hat
		{"hat:0:3:null", 0, 0, -1}, {"hat:0:3:null", 1, 1, 0}, {"hat:0:3:null", 2, 0, 1}, {"hat:0:3:null", 3, -1, 0},
		{"hat:0:3:null", 4, 0, 0},
		// any minimum: 10..17 with a null state
		{"hat:10:17:null", 10, 0, -1}, {"hat:10:17:null", 14, 0, 1}, {"hat:10:17:null", 9, 0, 0}, {"hat:10:17:null", 18, 0, 0},
	};

	Gamepad_init();
	uint32_t index = 0;
	for (const Case & item : cases) {
		int pad = addPad(item.hat);
		runLoop();
		report(pad, 1, item.value);
		runLoop();
		ASSERT_EQ(index + 1, Gamepad_numDevices());
		const float * states = Gamepad_deviceAtIndex(index)->axisStates;
		EXPECT_EQ(item.x, states[0]) << item.hat << " reporting " << item.value;
		EXPECT_EQ(item.y, states[1]) << item.hat << " reporting " << item.value;
		index++;
	}
}

/* A hat queues only the halves that changed, horizontal first; its first report compares with 0. */
TEST_F(HidValues, HatQueuesOnlyChangedHalves) {
	Gamepad_init();
	int pad = addPad("hat:0:7:null");
	runLoop();
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(pad, 1, 2);
	report(pad, 1, 8);
	report(pad, 1, 8);
	report(pad, 1, 7);
	runLoop();
	Gamepad_processEvents();
	EXPECT_EQ((Events{axisEvent(id, 0, 1, 0), axisEvent(id, 0, 0, 1), axisEvent(id, 0, -1, 0), axisEvent(id, 1, -1, 0)}), recordedEvents);
}

/* Axis values longer than 4 bytes are ignored; buttons have no length test; other elements are ignored. */
TEST_F(HidValues, ValueLengthsAndUnknownElements) {
	Gamepad_init();
	int pad = addPad("axis:0:255 hat buttons:1 output collection");
	runLoop();
	announce();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(pad, 1, 255, 0, 5);
	report(pad, 2, 4, 0, 8);
	report(pad, 3, 1, 0, 8);
	report(pad, 4, 1);
	report(pad, 5, 1);
	report(pad, 1, 255, 0, 4);
	runLoop();
	Gamepad_processEvents();
	EXPECT_EQ((Events{downEvent(id, 0), axisEvent(id, 0, 1, 0)}), recordedEvents);
}

/* Timestamps: (ticks x numer / denom) in unsigned 64-bit, low bits of the product kept, in seconds; one value's events share it. */
TEST_F(HidValues, TimestampsUseTheTimeBase) {
	Gamepad_init();
	int pad = addPad("hat buttons:1");
	runLoop();
	announce();
	const uint64_t wrapping = (uint64_t) 1 << 62;
	report(pad, 1, 3, 3000);
	report(pad, 2, 1, wrapping);
	runLoop();
	Gamepad_processEvents();
	ASSERT_EQ(3u, recordedEvents.size());
	const double first = 3000.0 * TEST_TIMEBASE_NUMER / TEST_TIMEBASE_DENOM * 1e-9;
	const double second = (double) (wrapping * TEST_TIMEBASE_NUMER / TEST_TIMEBASE_DENOM) * 1e-9;
	EXPECT_DOUBLE_EQ(first, recordedEvents[0].timestamp);
	EXPECT_DOUBLE_EQ(first, recordedEvents[1].timestamp);
	EXPECT_DOUBLE_EQ(second, recordedEvents[2].timestamp);
}

/* Equal and extreme logical ranges never give a non-finite value, nor overflow (UBSan watches under asan). */
TEST_F(HidValues, DegenerateAndExtremeAxisRanges) {
	const int64_t lowest = std::numeric_limits<int64_t>::min();
	const int64_t highest = std::numeric_limits<int64_t>::max();
	struct Case { int64_t minimum; int64_t maximum; int64_t value; float expected; };
	const Case cases[] = {
		{5, 5, 5, 0.0f},                 // equal bounds read 0 until a value widens them
		{5, 5, 6, 1.0f},
		{5, 5, 4, -1.0f},
		{lowest, highest, lowest, -1.0f},
		{lowest, highest, highest, 1.0f},
		{lowest, highest, 0, 0.0f},
		{10, 0, 5, 0.0f},                // minimum above maximum: both bounds move to 5
		{10, 0, 20, 1.0f},
		{10, 0, -10, -1.0f},
		{0, 0, lowest, -1.0f},
		{0, 0, highest, 1.0f},
	};

	Gamepad_init();
	uint32_t index = 0;
	for (const Case & item : cases) {
		int device = HidStandin_createDevice(1, 5);
		HidStandin_element axis = {3, 1, 1, 0x30, item.minimum, item.maximum, 0};
		HidStandin_addElement(device, &axis);
		HidStandin_plugIn(device);
		runLoop();
		announce();
		report(device, 1, item.value);
		runLoop();
		ASSERT_EQ(index + 1, Gamepad_numDevices());
		EXPECT_NEAR(item.expected, Gamepad_deviceAtIndex(index)->axisStates[0], 1e-6)
			<< "range " << item.minimum << ".." << item.maximum << " reporting " << item.value;
		index++;
	}
	Gamepad_processEvents();
	EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), recordedEvents.size());
}

/* The hat decoding in plain 64-bit arithmetic; false where that would overflow. */
static bool hatFormula(int64_t minimum, int64_t maximum, int64_t value, float * x, float * y) {
	int64_t range;
	int64_t position;
	int64_t threeQuarters;

	*x = 0;
	*y = 0;
	if (value < minimum || value > maximum) {
		return true;
	}
	if (__builtin_sub_overflow(maximum, minimum, &range) || __builtin_add_overflow(range, 1, &range)
		|| __builtin_sub_overflow(value, minimum, &position) || __builtin_mul_overflow(range / 4, 3, &threeQuarters)) {
		return false;
	}
	*x = position > 0 && position < range / 2 ? 1 : position > range / 2 ? -1 : 0;
	*y = position < range / 4 || position > threeQuarters ? -1 : position > range / 4 && position < threeQuarters ? 1 : 0;
	return true;
}

/* Hats with extreme ranges decode as the formula says wherever 64 bits hold
   it, and to one of the nine directions, without overflow, everywhere. */
TEST_F(HidValues, ExtremeHatRanges) {
	const int64_t lowest = std::numeric_limits<int64_t>::min();
	const int64_t highest = std::numeric_limits<int64_t>::max();
	const int64_t bounds[][2] = {{lowest, highest}, {highest, lowest}, {0, highest}, {lowest, 0}, {7, 0},
		{lowest, lowest + 7}, {highest - 7, highest}, {-4, 3}, {lowest / 2, highest / 2}};
	const int64_t values[] = {lowest, lowest + 1, lowest + 3, -4, -1, 0, 1, 3, highest / 4, highest - 3, highest - 1, highest};

	Gamepad_init();
	uint32_t index = 0;
	for (const auto & bound : bounds) {
		for (int hasNullState = 0; hasNullState < 2; hasNullState++) {
			int device = HidStandin_createDevice(1, 5);
			HidStandin_element hat = {1, 1, 1, 0x39, bound[0], bound[1], hasNullState};
			HidStandin_addElement(device, &hat);
			HidStandin_plugIn(device);
			runLoop();
			for (int64_t value : values) {
				report(device, 1, value);
				runLoop();
				const float * states = Gamepad_deviceAtIndex(index)->axisStates;
				float x;
				float y;
				if (hatFormula(bound[0], bound[1], value, &x, &y)) {
					EXPECT_EQ(x, states[0]) << bound[0] << ".." << bound[1] << " reporting " << value;
					EXPECT_EQ(y, states[1]) << bound[0] << ".." << bound[1] << " reporting " << value;
				}
				for (int half = 0; half < 2; half++) {
					EXPECT_TRUE(states[half] == -1.0f || states[half] == 0.0f || states[half] == 1.0f)
						<< bound[0] << ".." << bound[1] << " reporting " << value << " gave " << states[half];
				}
			}
			index++;
		}
	}
}
