/* The performance counter's frequency, which is asked for once per process:
   this case needs a process in which nothing has asked before it. */
#include "xinput_fixture.h"

namespace {

class XInputClock : public XInputTest {};

TEST_F(XInputClock, CounterWithoutFrequencyIsAskedOnceAndGivesZero) {
	XInputStandin_setFrequency(0);
	XInputStandin_setCounter(1000);
	XInputStandin_setCounterStep(1000);
	ASSERT_EQ(0u, XInputStandin_frequencyQueries()) << "nothing may have asked in this process yet";
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	uint32_t id = startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_B);
	XInputStandin_setTriggers(0, 7, 0);
	Gamepad_processEvents();

	/* A frequency that turns up later is not asked for again. */
	XInputStandin_setFrequency(10000000);
	XInputStandin_setButtons(0, 0);
	Gamepad_processEvents();

	EXPECT_EQ((Events{ upEvent(id, 10), downEvent(id, 11), axisEvent(id, 4, 7 / 255.0f, 0.0f), upEvent(id, 11) }),
		recordedEvents);
	for (const RecordedEvent & event : recordedEvents) {
		EXPECT_EQ(0.0, event.timestamp) << event;
	}
	EXPECT_EQ(1u, XInputStandin_frequencyQueries());
	EXPECT_EQ(5u, XInputStandin_counterReads()) << "one reading for each of the five input notifications";
}

}
