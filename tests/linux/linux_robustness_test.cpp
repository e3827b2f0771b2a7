/* Robustness on Linux: halted delivery, operations called from callbacks, running out of memory. */
#include "linux_fixture.h"

#include <errno.h>

/* Halted delivery, callbacks that call back in, out of memory. */
class LinuxRobustness : public LinuxTest {};

namespace {

// Sets the halt flag after the notification whose line is given, as the bridge does when Java
// throws.
std::function<void(const std::string &)> haltAfter(const std::string & which) {
	return [which](const std::string & line) {
		if (line == which) {
			Gamepad_deliveryHalted = true;
		}
	};
}

// Clears the flag as the bridge does when the application calls in again.
void resume() {
	Gamepad_deliveryHalted = false;
}

TEST_F(LinuxRobustness, HaltedPollingKeepsTheRestForTheNextCall) {
	addStandardPad(0, "A");
	addStandardPad(1, "B");
	Gamepad_init();
	takeEvents();
	send(0, EV_KEY, BTN_SOUTH, 1, 3, 0);
	send(0, EV_KEY, BTN_EAST, 1, 3, 10);
	send(0, EV_ABS, ABS_X, 255, 3, 20);
	sync(0, 3, 20);
	send(1, EV_KEY, BTN_WEST, 1, 3, 30);
	sync(1, 3, 30);

	afterEvent = haltAfter("down d0 b0");
	Gamepad_processEvents();
	EXPECT_EQ((Lines{"down d0 b0"}), takeEvents()) << "nothing after the halt";

	Gamepad_processEvents();
	EXPECT_EQ(Lines{}, takeEvents()) << "still halted: nothing";

	resume();
	afterEvent = nullptr;
	Gamepad_processEvents();
	EXPECT_EQ((Lines{"down d0 b1", axisLine(0, 0, 1, 0), "down d1 b3"}), events);
	ASSERT_EQ(3u, timestamps.size());
	EXPECT_DOUBLE_EQ(3.00001, timestamps[0]) << "kept events keep their own timestamps";
}

TEST_F(LinuxRobustness, HaltedResynchronisationReportsTheRestLater) {
	addStandardPad(0, "A");
	Gamepad_init();
	takeEvents();
	send(0, EV_SYN, SYN_DROPPED, 0);
	fakeKernel_setState(0, EV_KEY, BTN_SOUTH, 1);
	fakeKernel_setState(0, EV_KEY, BTN_WEST, 1);
	fakeKernel_setState(0, EV_ABS, ABS_Y, 255);
	sync(0, 9, 0);

	afterEvent = haltAfter("down d0 b0");
	Gamepad_processEvents();
	EXPECT_EQ((Lines{"down d0 b0"}), takeEvents());

	resume();
	afterEvent = nullptr;
	Gamepad_processEvents();
	EXPECT_EQ((Lines{"down d0 b3", axisLine(0, 1, 1, 0)}), events);
	ASSERT_EQ(2u, timestamps.size());
	EXPECT_EQ(9.0, timestamps[1]);
}

TEST_F(LinuxRobustness, HaltedDetectionLeavesTheRestToTheNextDetection) {
	addStandardPad(0, "A");
	addStandardPad(1, "B");
	addStandardPad(2, "C");
	afterEvent = haltAfter("attach d0 \"A\" b4 a4");
	Gamepad_init();
	EXPECT_EQ((Lines{"attach d0 \"A\" b4 a4"}), takeEvents()) << "the halt stops the first scan";

	resume();
	Gamepad_detectDevices();
	EXPECT_EQ((Lines{"attach d1 \"B\" b4 a4", "attach d2 \"C\" b4 a4"}), takeEvents());

	afterEvent = haltAfter("remove d0");
	fakeKernel_removeNode(0);
	fakeKernel_removeNode(1);
	Gamepad_detectDevices();
	EXPECT_EQ((Lines{"remove d0"}), takeEvents())
		<< "the halt stops the scan after the first removal";

	resume();
	Gamepad_detectDevices();
	EXPECT_EQ((Lines{"remove d1"}), takeEvents());
	EXPECT_EQ((Lines{"C"}), listedNames());
}

TEST_F(LinuxRobustness, ShutdownFromAnyCallbackIsSafe) {
	struct Case {
		const char * what;
		const char * trigger;  // the line after which the callback shuts down
		std::function<void()> provoke;
	};
	const Case table[] = {
		{"attach during init", "attach d0 \"A\" b4 a4", [] { Gamepad_init(); }},
		{"button down", "down d0 b0", [] {
			Gamepad_init();
			send(0, EV_KEY, BTN_SOUTH, 1);
			send(0, EV_KEY, BTN_EAST, 1);
			send(1, EV_KEY, BTN_EAST, 1);
			sync(0);
			sync(1);
			Gamepad_processEvents();
		}},
		{"axis move during resynchronisation", "axis d0 a0 1 <- 0", [] {
			Gamepad_init();
			send(0, EV_SYN, SYN_DROPPED, 0);
			fakeKernel_setState(0, EV_ABS, ABS_X, 255);
			fakeKernel_setState(0, EV_ABS, ABS_Y, 255);
			sync(0);
			Gamepad_processEvents();
		}},
		{"removal inside processEvents", "remove d0", [] {
			Gamepad_init();
			fakeKernel_removeNode(0);
			Gamepad_processEvents();
		}},
		{"removal inside detectDevices", "remove d0", [] {
			Gamepad_init();
			fakeKernel_removeNode(0);
			fakeKernel_removeNode(1);
			Gamepad_detectDevices();
		}},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		addStandardPad(0, "A");
		addStandardPad(1, "B");
		std::string trigger = row.trigger;
		afterEvent = [trigger](const std::string & line) {
			if (line == trigger) {
				Gamepad_shutdown();
			}
		};

		row.provoke();

		Lines recorded = takeEvents();
		ASSERT_FALSE(recorded.empty());
		EXPECT_EQ(trigger, recorded.back()) << "nothing after the shutdown";
		EXPECT_EQ(0u, Gamepad_numDevices());
		EXPECT_EQ(0, fakeKernel_openDescriptors());
		afterEvent = nullptr;
	}
}

TEST_F(LinuxRobustness, AScanFromARemovalCallbackEndsTheScanThatCalledIt) {
	// The inner scan (a detection, or the one of a restart) finds the pad plugged in
	// meanwhile; the scan it was called from must not go on with its older listing, which
	// lacks that pad, and remove it.
	struct Case {
		const char * what;
		std::function<void()> inner;
	};
	const Case table[] = {
		{"a detection", [] { Gamepad_detectDevices(); }},
		{"a restart", [] { Gamepad_shutdown(); Gamepad_init(); }},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		addStandardPad(0, "A");
		addStandardPad(1, "B");
		Gamepad_init();
		takeEvents();
		std::function<void()> inner = row.inner;
		afterEvent = [inner](const std::string & line) {
			if (line == "remove d0") {
				addStandardPad(4, "C");
			} else if (line == "remove d1") {
				inner();
			}
		};
		fakeKernel_removeNode(0);
		fakeKernel_removeNode(1);

		Gamepad_detectDevices();
		afterEvent = nullptr;
		Gamepad_detectDevices();

		EXPECT_EQ((Lines{"remove d0", "remove d1", "attach d2 \"C\" b4 a4"}), takeEvents());
		EXPECT_EQ((Lines{"C"}), listedNames());
	}
}

TEST_F(LinuxRobustness, DetectionFromAButtonCallbackThatChangesTheList) {
	struct Case {
		const char * what;
		std::function<void()> plug;
		Lines expected;
	};
	const Case table[] = {
		{"the device being polled is unplugged", [] { fakeKernel_removeNode(0); },
			{"down d0 b0", "remove d0", "down d1 b2"}},
		{"another device is plugged in", [] { LinuxTest::addStandardPad(5, "C"); },
			{"down d0 b0", "attach d2 \"C\" b4 a4", "down d0 b1", "down d1 b2"}},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		addStandardPad(0, "A");
		addStandardPad(1, "B");
		Gamepad_init();
		takeEvents();
		send(0, EV_KEY, BTN_SOUTH, 1);
		send(0, EV_KEY, BTN_EAST, 1);
		send(1, EV_KEY, BTN_NORTH, 1);
		sync(0);
		sync(1);
		std::function<void()> plug = row.plug;
		afterEvent = [plug](const std::string & line) {
			if (line == "down d0 b0") {
				plug();
				Gamepad_detectDevices();
			}
		};

		Gamepad_processEvents();

		EXPECT_EQ(row.expected, takeEvents()) << "the rest of the call goes on where it was";
		afterEvent = nullptr;
	}
}

TEST_F(LinuxRobustness, DetectionFromDetectionCallbacksAnnouncesEachChangeOnce) {
	// Without inotify every nested detection scans, and sees the same nodes as the outer one.
	struct Case {
		const char * what;
		bool removeFirst;
		const char * nestIn;  // the kind of notification whose callback detects and polls again
		Lines expected;
		Lines listed;
	};
	const Case table[] = {
		{"from attach callbacks", false, "attach",
			{"attach d0 \"A\" b4 a4", "attach d1 \"B\" b4 a4"}, {"A", "B"}},
		{"from a removal callback", true, "remove", {"remove d0"}, {"B"}},
	};
	for (const Case & row : table) {
		SCOPED_TRACE(row.what);
		restart();
		fakeKernel_setInotify(false, false);
		afterEvent = nullptr;
		addStandardPad(0, "A");
		addStandardPad(1, "B");
		if (row.removeFirst) {
			Gamepad_init();
		}
		takeEvents();
		std::string nestIn = row.nestIn;
		afterEvent = [nestIn](const std::string & line) {
			if (line.compare(0, nestIn.size(), nestIn) == 0) {
				Gamepad_detectDevices();
				Gamepad_processEvents();
			}
		};

		if (row.removeFirst) {
			fakeKernel_removeNode(0);
			Gamepad_detectDevices();
		} else {
			Gamepad_init();
		}

		EXPECT_EQ(row.expected, takeEvents());
		EXPECT_EQ(row.listed, listedNames());
		afterEvent = nullptr;
	}
}

TEST_F(LinuxRobustness, ProcessEventsFromTheHeldStateReportLeavesTheDevicesState) {
	// Buttons 0 and 1 held at attach; in the report of button 0 button 1 is let go and the
	// application polls: that poll brings the record up to date, and the report it was called
	// from must not go on from its older reading and press button 1 again.
	addStandardPad(0, "Held");
	fakeKernel_setState(0, EV_KEY, BTN_SOUTH, 1);
	fakeKernel_setState(0, EV_KEY, BTN_EAST, 1);
	afterEvent = [](const std::string & line) {
		if (line == "down d0 b0") {
			send(0, EV_KEY, BTN_EAST, 0, 2, 0);
			sync(0, 2, 0);
			Gamepad_processEvents();
		}
	};

	Gamepad_init();
	afterEvent = nullptr;
	Gamepad_processEvents();

	EXPECT_EQ((Lines{"attach d0 \"Held\" b4 a4", "down d0 b0"}), takeEvents());
	EXPECT_TRUE(device(0)->buttonStates[0]);
	EXPECT_FALSE(device(0)->buttonStates[1]) << "the record shows button 1 as the device has it";
}

TEST_F(LinuxRobustness, AllocationFailureSkipsTheDeviceWithoutLeaksAndItIsFoundLater) {
	bool fired = true;
	for (long n = 1; fired; n++) {
		SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
		restart();
		addStandardPad(0, "A");
		addGamepad(1, "B", {BTN_TRIGGER, BTN_THUMB}, {{ABS_X, -255, 255, 0}});

		allocHooks_reset();
		allocHooks_failNth(n);
		Gamepad_init();
		fired = allocHooks_failureFired() != 0;
		allocHooks_failNth(0);

		EXPECT_EQ(fired ? 1u : 2u, Gamepad_numDevices())
			<< "only the device that met the failure is skipped";
		Gamepad_detectDevices();
		EXPECT_EQ(2u, Gamepad_numDevices()) << "the skipped device is found at the next detection";
		send(0, EV_KEY, BTN_SOUTH, 1);
		sync(0);
		Gamepad_processEvents();
		EXPECT_EQ(3u, events.size());

		Gamepad_shutdown();
		EXPECT_EQ(0, allocHooks_liveBlocks()) << "leak";
		EXPECT_EQ(0, fakeKernel_openDescriptors());
	}
}

}  // namespace
