/* Detection on Linux: which nodes are controllers, order, identifiers, hot-plug and removal. */
#include "linux_fixture.h"

#include <errno.h>

/* Which nodes are controllers, hot plug, the watch on /dev/input, restarts. */
class LinuxDetection : public LinuxTest {
protected:
	// The folder is watched: a quiet detection does not scan, and a pad plugged in next at
	// node attaches as the nth device.
	void expectWatched(const char * why, unsigned int node, unsigned int nth) {
		int scans = fakeKernel_listings();
		Gamepad_detectDevices();
		EXPECT_EQ(scans, fakeKernel_listings()) << why;
		addStandardPad(node, "Later");
		Gamepad_detectDevices();
		EXPECT_EQ((Events{attachEvent(id(nth), 4, 4)}), recordedEvents) << why;
		EXPECT_EQ((Names{"Later"}), attachedNames) << why;
	}
};

namespace {

struct NodeKind {
	const char * name;
	bool isController;
	std::function<void(unsigned int, const char *)> build;
};

const uint16_t NINTENDO = 0x057e, WII_REMOTE = 0x0306, WII_REMOTE_PLUS = 0x0330;

// A node of the Wii Remote's driver, which gives each part of the remote its own node, all
// with the remote's identity over Bluetooth.
void addWiiRemoteNode(unsigned int n, const char * name, std::initializer_list<int> keys,
	std::initializer_list<AbsAxis> axes, uint16_t product = WII_REMOTE) {
	LinuxTest::addGamepad(n, name, keys, axes, NINTENDO, product);
	fakeKernel_setBus(n, BUS_BLUETOOTH);
}

// One node of every kind the classification must tell apart.
const std::vector<NodeKind> & nodeKinds() {
	static const std::vector<NodeKind> kinds = {
		{"game pad", true, [](unsigned int n, const char * name) {
			LinuxTest::addStandardPad(n, name);
		}},
		{"joystick with trigger and thumb", true, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {BTN_TRIGGER, BTN_THUMB},
				{{ABS_X, -512, 511, 0}, {ABS_Y, -512, 511, 0}});
		}},
		{"axes only (pedals)", true, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {},
				{{ABS_X, 0, 1023, 0}, {ABS_Y, 0, 1023, 0}, {ABS_Z, 0, 1023, 0}});
		}},
		{"trigger-happy buttons only", true, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY2}, {});
		}},
		{"d-pad keys with keyboard keys", true, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {KEY_BACK, BTN_DPAD_UP, BTN_DPAD_DOWN}, {});
		}},
		{"keyboard", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {KEY_ESC, KEY_A, KEY_ENTER, KEY_SPACE}, {});
		}},
		{"mouse", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}, {});
			fakeKernel_addRel(n, REL_X);
			fakeKernel_addRel(n, REL_Y);
		}},
		{"absolute mouse", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {BTN_LEFT, BTN_RIGHT},
				{{ABS_X, 0, 32767, 0}, {ABS_Y, 0, 32767, 0}});
		}},
		{"touchpad", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {BTN_TOUCH, BTN_TOOL_FINGER},
				{{ABS_X, 0, 1000, 0}, {ABS_Y, 0, 700, 0}});
			fakeKernel_addProperty(n, INPUT_PROP_POINTER);
		}},
		{"absolute pointer", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {}, {{ABS_X, 0, 1000, 0}, {ABS_Y, 0, 1000, 0}});
			fakeKernel_addProperty(n, INPUT_PROP_POINTER);
		}},
		{"touch screen", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {}, {{ABS_X, 0, 4095, 0}, {ABS_Y, 0, 4095, 0}});
			fakeKernel_addProperty(n, INPUT_PROP_DIRECT);
		}},
		{"pen tablet", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {BTN_TOOL_PEN, BTN_STYLUS},
				{{ABS_X, 0, 20000, 0}, {ABS_Y, 0, 12000, 0}});
		}},
		{"tablet button pad", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name,
				{BTN_0, BTN_1, BTN_A, BTN_B, BTN_BASE, BTN_STYLUS},
				{{ABS_X, 0, 1, 0}, {ABS_Y, 0, 1, 0}});
		}},
		{"controller motion sensors", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {}, {{ABS_X, -32768, 32767, 0},
				{ABS_Y, -32768, 32767, 0}, {ABS_Z, -32768, 32767, 0}});
			fakeKernel_addProperty(n, INPUT_PROP_ACCELEROMETER);
		}},
		{"power button", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {KEY_POWER}, {});
		}},
		{"pedals on Rx, Ry, Rz", true, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {},
				{{ABS_RX, 0, 1023, 0}, {ABS_RY, 0, 1023, 0}, {ABS_RZ, 0, 1023, 0}});
		}},
		{"handbrake on X alone", true, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {}, {{ABS_X, 0, 4095, 0}});
		}},
		{"volume knob with keyboard keys", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {KEY_VOLUMEUP, KEY_VOLUMEDOWN},
				{{ABS_VOLUME, 0, 100, 0}});
		}},
		// The Wii Remote's nodes: the sensors have axes alone and no property that says what
		// they are; what a player presses or stands on has keys.
		{"Wii Remote buttons", true, [](unsigned int n, const char * name) {
			addWiiRemoteNode(n, name, {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_NEXT, KEY_PREVIOUS,
				BTN_1, BTN_2, BTN_A, BTN_B, BTN_MODE}, {});
		}},
		{"Wii Remote accelerometer", false, [](unsigned int n, const char * name) {
			addWiiRemoteNode(n, name, {},
				{{ABS_RX, -500, 500, 0}, {ABS_RY, -500, 500, 0}, {ABS_RZ, -500, 500, 0}});
		}},
		{"Wii Remote Plus accelerometer", false, [](unsigned int n, const char * name) {
			addWiiRemoteNode(n, name, {},
				{{ABS_RX, -500, 500, 0}, {ABS_RY, -500, 500, 0}, {ABS_RZ, -500, 500, 0}},
				WII_REMOTE_PLUS);
		}},
		{"Wii Remote Motion Plus gyroscope", false, [](unsigned int n, const char * name) {
			addWiiRemoteNode(n, name, {},
				{{ABS_RX, -16000, 16000, 0}, {ABS_RY, -16000, 16000, 0}, {ABS_RZ, -16000, 16000, 0}});
		}},
		{"Wii Remote IR camera", false, [](unsigned int n, const char * name) {
			addWiiRemoteNode(n, name, {},
				{{ABS_HAT0X, 0, 1023, 1023}, {ABS_HAT0Y, 0, 767, 1023}, {ABS_HAT1X, 0, 1023, 1023},
				 {ABS_HAT1Y, 0, 767, 1023}, {ABS_HAT2X, 0, 1023, 1023}, {ABS_HAT2Y, 0, 767, 1023},
				 {ABS_HAT3X, 0, 1023, 1023}, {ABS_HAT3Y, 0, 767, 1023}});
		}},
		{"Wii Balance Board", true, [](unsigned int n, const char * name) {
			addWiiRemoteNode(n, name, {BTN_A},
				{{ABS_HAT0X, 0, 65535, 0}, {ABS_HAT0Y, 0, 65535, 0}, {ABS_HAT1X, 0, 65535, 0},
				 {ABS_HAT1Y, 0, 65535, 0}});
		}},
		{"Wii Remote Nunchuk", true, [](unsigned int n, const char * name) {
			addWiiRemoteNode(n, name, {BTN_C, BTN_Z},
				{{ABS_HAT0X, -120, 120, 0}, {ABS_HAT0Y, -120, 120, 0}, {ABS_RX, -500, 500, 0},
				 {ABS_RY, -500, 500, 0}, {ABS_RZ, -500, 500, 0}});
		}},
		{"Wii Remote Classic Controller", true, [](unsigned int n, const char * name) {
			addWiiRemoteNode(n, name, {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_NEXT, KEY_PREVIOUS,
				BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_TL2, BTN_TR2, BTN_MODE},
				{{ABS_HAT1X, -30, 30, 0}, {ABS_HAT1Y, -30, 30, 0}, {ABS_HAT2X, -30, 30, 0},
				 {ABS_HAT2Y, -30, 30, 0}, {ABS_HAT3X, -30, 30, 0}, {ABS_HAT3Y, -30, 30, 0}});
		}},
		{"pedals on Rx, Ry, Rz over Bluetooth", true, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {},
				{{ABS_RX, 0, 1023, 0}, {ABS_RY, 0, 1023, 0}, {ABS_RZ, 0, 1023, 0}}, 0x1209, 0x0006);
			fakeKernel_setBus(n, BUS_BLUETOOTH);
		}},
		{"multi-touch codes only", false, [](unsigned int n, const char * name) {
			LinuxTest::addGamepad(n, name, {},
				{{ABS_MT_SLOT, 0, 9, 0}, {ABS_MT_POSITION_X, 0, 1000, 0},
				 {ABS_MT_POSITION_Y, 0, 1000, 0}});
		}},
	};
	return kinds;
}

TEST_F(LinuxDetection, ListsOnlyControllerNodesInNodeOrder) {
	Names expected;
	// Node numbers given out in reverse, so the listing order is the opposite of node order.
	for (size_t index = nodeKinds().size(); index > 0; index--) {
		const NodeKind & kind = nodeKinds()[index - 1];
		kind.build((unsigned int) (index - 1) * 2, kind.name);
	}
	for (const NodeKind & kind : nodeKinds()) {
		if (kind.isController) {
			expected.push_back(kind.name);
		}
	}

	Gamepad_init();

	EXPECT_EQ(expected, listedNames());
	size_t attaches = 0;
	for (const RecordedEvent & event : recordedEvents) {
		attaches += event.kind == EventKind::attach;
	}
	EXPECT_EQ(expected.size(), attaches) << "one attach per controller";
	// Only the controllers stay open (plus the inotify descriptor).
	EXPECT_EQ((int) expected.size() + 1, fakeKernel_openDescriptors());
}

TEST_F(LinuxDetection, AttachAnnouncesIdentityInNodeOrderWithConsecutiveIdentifiers) {
	addGamepad(7, "Seven", {BTN_SOUTH}, {{ABS_X, 0, 255, 0}}, 0x054c, 0x09cc);
	addGamepad(2, "Two", {BTN_SOUTH, BTN_EAST}, {}, 0x045e, 0x02ea);
	addGamepad(4, nullptr, {BTN_TRIGGER}, {{ABS_X, 0, 255, 0}, {ABS_Y, 0, 255, 0}}, 0, 0);

	Gamepad_init();

	// Axes resting at their minimum are reported right after their attach.
	EXPECT_EQ((Events{attachEvent(id(0), 2, 0), attachEvent(id(1), 1, 2),
		axisEvent(id(1), 0, -1, 0), axisEvent(id(1), 1, -1, 0), attachEvent(id(2), 1, 1),
		axisEvent(id(2), 0, -1, 0)}), recordedEvents);
	EXPECT_EQ((Names{"Two", "[Unknown]", "Seven"}), attachedNames);
	ASSERT_EQ(3u, Gamepad_numDevices());
	EXPECT_EQ(0x045e, device(0)->vendorID);
	EXPECT_EQ(0x02ea, device(0)->productID);
	EXPECT_EQ(0, device(1)->vendorID);
	EXPECT_EQ(0x054c, device(2)->vendorID);
	EXPECT_EQ(0x09cc, device(2)->productID);
	for (uint32_t index = 0; index < 3; index++) {
		EXPECT_EQ(id(index), device(index)->deviceID) << "position " << index;
	}
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(3));
}

TEST_F(LinuxDetection, LongNameIsCutAndTerminated) {
	std::string longName(400, 'n');
	addGamepad(0, longName.c_str(), {BTN_SOUTH}, {});

	Gamepad_init();

	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(longName.substr(0, 255), std::string(device(0)->description));
}

TEST_F(LinuxDetection, NodeThatCannotBeOpenedIsSkippedUntilItsPermissionsChange) {
	addStandardPad(1, "Open");
	addStandardPad(3, "Locked");
	fakeKernel_setDenied(3, true);

	Gamepad_init();
	EXPECT_EQ((Names{"Open"}), listedNames());

	clearEvents();
	fakeKernel_setDenied(3, false);
	Gamepad_detectDevices();

	EXPECT_EQ((Events{attachEvent(id(1), 4, 4)}), recordedEvents);
	EXPECT_EQ((Names{"Locked"}), attachedNames);
	EXPECT_EQ((Names{"Open", "Locked"}), listedNames());
}

TEST_F(LinuxDetection, HotPlugIsSeenThroughInotifyAndQuietDetectionsDoNotScan) {
	addStandardPad(0, "First");
	addGamepad(1, "Keyboard", {KEY_A, KEY_ENTER}, {});
	Gamepad_init();
	clearEvents();
	int scansAfterInit = fakeKernel_listings();

	Gamepad_detectDevices();
	Gamepad_detectDevices();
	EXPECT_EQ(scansAfterInit, fakeKernel_listings())
		<< "a detection without inotify activity must not scan";

	addStandardPad(5, "Second");
	Gamepad_detectDevices();
	EXPECT_EQ((Events{attachEvent(id(1), 4, 4)}), recordedEvents);
	EXPECT_EQ((Names{"Second"}), attachedNames);
	clearEvents();
	int descriptorsWithTwo = fakeKernel_openDescriptors();

	fakeKernel_removeNode(0);
	Gamepad_detectDevices();
	EXPECT_EQ((Events{removeEvent(id(0))}), takeRecordedEvents());
	EXPECT_EQ((Names{"Second"}), listedNames());
	EXPECT_EQ(descriptorsWithTwo - 1, fakeKernel_openDescriptors())
		<< "the removed device's descriptor is closed";

	Gamepad_detectDevices();
	EXPECT_EQ(Events{}, recordedEvents);
}

TEST_F(LinuxDetection, HotPlugSurvivesTheInputFolderGoingAwayAndComingBack) {
	addStandardPad(0, "Before");
	Gamepad_init();
	clearEvents();

	fakeKernel_removeInputDirectory();
	Gamepad_detectDevices();
	EXPECT_EQ((Events{removeEvent(id(0))}), takeRecordedEvents());
	Gamepad_detectDevices();

	fakeKernel_restoreInputDirectory();
	addGamepad(5, "Keyboard", {KEY_A, KEY_ENTER}, {});
	addStandardPad(0, "Back");
	Gamepad_detectDevices();
	EXPECT_EQ((Events{attachEvent(id(1), 4, 4)}), recordedEvents) << "the folder is watched again";
	EXPECT_EQ((Names{"Back"}), attachedNames);
	clearEvents();

	expectWatched("quiet again: the watch is back", 3, 2);
}

TEST_F(LinuxDetection, InotifyQueueOverflowMeansAScan) {
	addGamepad(9, "Keyboard", {KEY_A, KEY_ENTER}, {});
	Gamepad_init();
	fakeKernel_setInotifyLimit(1);
	addStandardPad(4, "A");
	addStandardPad(2, "B");
	addStandardPad(6, "C");

	Gamepad_detectDevices();

	EXPECT_EQ((Names{"B", "A", "C"}), listedNames());
	addStandardPad(7, "D");
	Gamepad_detectDevices();
	EXPECT_EQ(4u, Gamepad_numDevices()) << "still watching";
	int scans = fakeKernel_listings();
	Gamepad_detectDevices();
	EXPECT_EQ(scans, fakeKernel_listings()) << "quiet again: the watch outlived the overflow, no scan";
}

TEST_F(LinuxDetection, AnOverflowThatHidesTheInputFolderGoingAwayDoesNotEndHotPlug) {
	// The overflow swallows the IN_IGNORED that says the watch is gone with its folder: the
	// watch must be checked, or nothing made later is ever heard of.
	Gamepad_init();
	addStandardPad(0, "Before");
	fakeKernel_setInotifyLimit(1);
	fakeKernel_removeInputDirectory();
	Gamepad_detectDevices();
	EXPECT_EQ(Events{}, recordedEvents) << "made and gone between two detections";

	fakeKernel_restoreInputDirectory();
	fakeKernel_setInotifyLimit(16);
	addStandardPad(1, "After");
	Gamepad_detectDevices();
	Gamepad_detectDevices();

	EXPECT_EQ((Events{attachEvent(id(0), 4, 4)}), recordedEvents);
	EXPECT_EQ((Names{"After"}), attachedNames);
	clearEvents();
	EXPECT_EQ((Names{"After"}), listedNames());
	expectWatched("watched again after the overflow", 2, 1);
}

TEST_F(LinuxDetection, ADetectionOpensOnlyNodesThatAreNewOrChanged) {
	// Closing a keyboard's node can take the kernel tens of milliseconds: nodes found not to be
	// controllers, or not open to this process, are not opened again until the kernel tells
	// of a change to them.
	addGamepad(0, "Keyboard", {KEY_A, KEY_ENTER}, {});
	addGamepad(1, "Mouse", {BTN_LEFT, BTN_RIGHT}, {});
	fakeKernel_addRel(1, REL_X);
	addStandardPad(2, "Pad");
	addStandardPad(3, "Locked");
	fakeKernel_setDenied(3, true);
	Gamepad_init();
	EXPECT_EQ((Events{attachEvent(id(0), 4, 4)}), recordedEvents);
	EXPECT_EQ((Names{"Pad"}), attachedNames);
	clearEvents();

	struct Step {
		const char * what;
		std::function<void()> change;
		int opens;
		Events events;
		Names names;
	};
	const Step steps[] = {
		{"a new pad: only its node is opened", [] { addStandardPad(4, "New"); }, 1,
			{attachEvent(id(1), 4, 4)}, {"New"}},
		{"a new keyboard: only its node", [] { addGamepad(5, "Keyboard 2", {KEY_B}, {}); }, 1, {}, {}},
		{"the locked pad's permission changes", [] { fakeKernel_setDenied(3, false); }, 1,
			{attachEvent(id(2), 4, 4)}, {"Locked"}},
		{"the keyboard's attributes change", [] { fakeKernel_setDenied(0, false); }, 1, {}, {}},
		{"the mouse's node is made again as a pad", [] {
			fakeKernel_removeNode(1);
			addStandardPad(1, "Pad on the mouse's node");
		}, 1, {attachEvent(id(3), 4, 4)}, {"Pad on the mouse's node"}},
		{"an overflow: nothing is known, every unlisted node is opened", [] {
			fakeKernel_setInotifyLimit(0);
			addGamepad(6, "Keyboard 3", {KEY_C}, {});
			fakeKernel_setInotifyLimit(16);
		}, 3, {}, {}},
	};
	for (const Step & step : steps) {
		SCOPED_TRACE(step.what);
		step.change();
		int opens = fakeKernel_opens();
		Gamepad_detectDevices();
		EXPECT_EQ(step.opens, fakeKernel_opens() - opens);
		EXPECT_EQ(step.events, recordedEvents);
		EXPECT_EQ(step.names, attachedNames);
		clearEvents();
	}
}

// The two ways to be without a watch on /dev/input.
struct WatchlessCase {
	const char * what;
	bool available;
	bool watchable;
};
const WatchlessCase WATCHLESS[] = {{"no inotify", false, true}, {"no watch on /dev/input", true, false}};

TEST_F(LinuxDetection, WithoutInotifyEveryDetectionScans) {
	for (const WatchlessCase & row : WATCHLESS) {
		SCOPED_TRACE(row.what);
		restart();
		fakeKernel_setInotify(row.available, row.watchable);
		Gamepad_init();
		EXPECT_EQ(0, fakeKernel_openDescriptors()) << "a failed watch leaves no descriptor";

		addStandardPad(2, "Late");
		Gamepad_detectDevices();
		ASSERT_EQ(1u, recordedEvents.size());
		EXPECT_EQ(EventKind::attach, recordedEvents[0].kind) << recordedEvents[0];

		fakeKernel_removeNode(2);
		Gamepad_detectDevices();
		ASSERT_EQ(2u, recordedEvents.size());
		EXPECT_EQ(EventKind::remove, recordedEvents[1].kind) << recordedEvents[1];
		EXPECT_EQ(0u, Gamepad_numDevices());
	}
}

TEST_F(LinuxDetection, WithoutAWatchNodesPassedOverAreLookedAtAgainAtEveryScan) {
	// Nothing would tell of a change to them: a keyboard is opened again, and a node refused
	// once is tried again, so that it is found when its permissions change.
	for (const WatchlessCase & row : WATCHLESS) {
		SCOPED_TRACE(row.what);
		restart();
		fakeKernel_setInotify(row.available, row.watchable);
		addGamepad(0, "Keyboard", {KEY_A, KEY_ENTER}, {});
		addStandardPad(3, "Locked");
		fakeKernel_setDenied(3, true);
		Gamepad_init();
		EXPECT_EQ(Events{}, recordedEvents);

		int opens = fakeKernel_opens();
		Gamepad_detectDevices();
		EXPECT_EQ(1, fakeKernel_opens() - opens) << "the keyboard again";

		fakeKernel_setDenied(3, false);
		Gamepad_detectDevices();
		EXPECT_EQ((Events{attachEvent(id(0), 4, 4)}), recordedEvents);
		EXPECT_EQ((Names{"Locked"}), attachedNames);
	}
}

TEST_F(LinuxDetection, NodeNumberReusedByAnotherDeviceGivesRemovalAndNewIdentifier) {
	addStandardPad(3, "Old");
	Gamepad_init();

	fakeKernel_removeNode(3);
	addStandardPad(3, "New");
	Gamepad_detectDevices();

	EXPECT_EQ((Events{attachEvent(id(0), 4, 4), removeEvent(id(0)), attachEvent(id(1), 4, 4)}),
		recordedEvents);
	EXPECT_EQ((Names{"Old", "New"}), attachedNames);
	EXPECT_EQ((Names{"New"}), listedNames());
}

TEST_F(LinuxDetection, LifecycleInitTwiceShutdownAndRestart) {
	addStandardPad(0, "A");
	addStandardPad(1, "B");

	EXPECT_EQ(0u, Gamepad_numDevices()) << "before init";
	Gamepad_detectDevices();
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents) << "operations before init do nothing";

	Gamepad_init();
	Gamepad_init();
	EXPECT_EQ((Events{attachEvent(id(0), 4, 4), attachEvent(id(1), 4, 4)}), recordedEvents)
		<< "a second init changes nothing";
	EXPECT_EQ((Names{"A", "B"}), attachedNames);
	clearEvents();

	Gamepad_shutdown();
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(0));
	EXPECT_EQ(0, fakeKernel_openDescriptors()) << "shutdown closes every descriptor";
	EXPECT_EQ(Events{}, recordedEvents) << "shutdown makes no removal callbacks";

	Gamepad_init();
	EXPECT_EQ((Events{attachEvent(id(2), 4, 4), attachEvent(id(3), 4, 4)}), recordedEvents)
		<< "identifiers are never reused";
	EXPECT_EQ((Names{"A", "B"}), attachedNames);
}

}  // namespace
