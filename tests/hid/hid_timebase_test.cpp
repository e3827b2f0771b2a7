/* The time base with a zero denominator. Its own executable: the backend
   keeps the first usable time base for the rest of the process. */
#include "hid_fixture.h"

/* Timestamps are 0 while the time base has no denominator; it is asked for
   again at every value until it has one, which is then kept. */
TEST(HidTimebase, ZeroDenominatorGivesZeroTimestampsUntilOneIsGiven) {
	const uint64_t ticks = 3000;
	const double converted = 3000.0 * 125 / 3 * 1e-9;
	struct Step { uint32_t numer; uint32_t denom; double timestamp; };
	const Step steps[] = {{125, 0, 0.0}, {125, 3, converted}, {1, 0, converted}, {7, 1, converted}};

	installEventRecorder();
	Gamepad_init();
	int pad = addPad("buttons:1");
	runLoop();
	Gamepad_detectDevices();
	int64_t pressed = 1;
	for (const Step & step : steps) {
		HidStandin_setTimebase(step.numer, step.denom);
		report(pad, 1, pressed, ticks);
		runLoop();
		Gamepad_processEvents();
		ASSERT_FALSE(recordedEvents.empty());
		EXPECT_DOUBLE_EQ(step.timestamp, recordedEvents.back().timestamp) << step.numer << "/" << step.denom;
		pressed = !pressed;
	}
	removeEventRecorder();
	Gamepad_shutdown();
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects);
}
