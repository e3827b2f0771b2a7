/* Capacity of the input queue, seen through the heap calls it makes. Its own
   executable: capacity never shrinks, so only a fresh process shows it growing from 0. */
#include "hid_fixture.h"

/* Each value costs its payload; a value that finds the queue full costs one reallocation more. */
TEST(HidQueueCapacity, GrowsByDoublingFromOneAndKeepsItsCapacityWhenDrained) {
	Gamepad_init();
	int pad = addPad("buttons:1");
	runLoop();
	Gamepad_detectDevices();
	std::vector<long> costs;
	/* Presses and releases in turn: a repeated state would queue nothing. */
	for (int value = 0; value < 9; value++) {
		allocHooks_reset();
		report(pad, 1, (value + 1) & 1);
		runLoop();
		costs.push_back(allocHooks_allocations());
	}
	// capacities after each value: 1, 2, 4, 4, 8, 8, 8, 8, 16
	EXPECT_EQ((std::vector<long>{2, 2, 2, 1, 2, 1, 1, 1, 2}), costs);
	Gamepad_processEvents();
	costs.clear();
	for (int value = 0; value < 17; value++) {
		allocHooks_reset();
		report(pad, 1, value & 1);
		runLoop();
		costs.push_back(allocHooks_allocations());
	}
	std::vector<long> expected(16, 1);
	expected.push_back(2);
	EXPECT_EQ(expected, costs) << "a drained queue keeps its capacity of 16";
	Gamepad_processEvents();
	Gamepad_shutdown();
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects);
}
