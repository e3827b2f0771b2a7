/* XInput detection: the list over the four user indexes, records, removals, start and stop. */
#include "xinput_fixture.h"

#include <string>

namespace {

class XInputDetection : public XInputTest {};

TEST_F(XInputDetection, NoControllersMakesNoCallbacks) {
	Gamepad_init();
	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(0));
	for (DWORD userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		EXPECT_EQ(1u, XInputStandin_capabilitiesCalls(userIndex)) << "user index " << userIndex;
	}
}

TEST_F(XInputDetection, CreatesRecordsInUserIndexOrder) {
	XInputStandin_setButtons(2, XINPUT_GAMEPAD_B);
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	XInputStandin_connect(2);
	XInputStandin_connect(0);
	Gamepad_init();

	/* Each attach is followed at once by the button its pad holds. */
	ASSERT_EQ(4u, recordedEvents.size());
	uint32_t first = recordedEvents[0].deviceID;
	EXPECT_EQ((Events{ attachEvent(first), downEvent(first, 10),
		attachEvent(first + 1), downEvent(first + 1, 11) }), recordedEvents);
	ASSERT_EQ(2u, Gamepad_numDevices());
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(2));

	/* Position 0 is user index 0 (A held), position 1 is user index 2 (B held). */
	struct Gamepad_device * zero = Gamepad_deviceAtIndex(0);
	struct Gamepad_device * two = Gamepad_deviceAtIndex(1);
	EXPECT_EQ(first, zero->deviceID);
	EXPECT_EQ(first + 1, two->deviceID);
	EXPECT_TRUE(zero->buttonStates[10]);
	EXPECT_FALSE(zero->buttonStates[11]);
	EXPECT_TRUE(two->buttonStates[11]);

	for (struct Gamepad_device * device : { zero, two }) {
		EXPECT_EQ(14u, device->numButtons);
		EXPECT_EQ(6u, device->numAxes);
		EXPECT_EQ(0, device->vendorID);
		EXPECT_EQ(0, device->productID);
		EXPECT_EQ(std::string("XInput Gamepad"), device->description);
	}
}

TEST_F(XInputDetection, FailedFirstStateReadAddsNothingAndUsesUpAnIdentifier) {
	XInputStandin_connect(0);
	XInputStandin_setStateResult(0, 5);
	XInputStandin_connect(3);
	Gamepad_init();

	/* Index 0 took an identifier before index 3 got the next one. */
	ASSERT_EQ(1u, recordedEvents.size());
	uint32_t indexThree = recordedEvents[0].deviceID;
	EXPECT_EQ(1u, Gamepad_numDevices());

	recordedEvents.clear();
	Gamepad_detectDevices();
	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_EQ(1u, Gamepad_numDevices());

	XInputStandin_setStateResult(0, 0);
	Gamepad_detectDevices();
	EXPECT_EQ(Events{ attachEvent(indexThree + 2) }, recordedEvents);
	EXPECT_EQ(2u, Gamepad_numDevices());
}

TEST_F(XInputDetection, AtMostOneRecordPerUserIndex) {
	uint32_t first = startWith({ 0, 1, 2, 3 });
	Gamepad_detectDevices();
	Gamepad_detectDevices();

	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_EQ(4u, Gamepad_numDevices());
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(4));
	for (uint32_t position = 0; position < 4; position++) {
		EXPECT_EQ(first + position, idAt(position)) << "position " << position;
	}
	/* A known connected controller is not read again by detection. */
	EXPECT_EQ(1u, XInputStandin_stateCalls(0));
}

/* Java keeps no state of its own but what it is told: what a pad holds when
   it is found is told right after its attach, buttons then axes, each as an
   ordinary change from rest. */
TEST_F(XInputDetection, HeldStateIsReportedRightAfterTheAttach) {
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT);
	XInputStandin_setLeftStick(0, -32768, 16384);
	XInputStandin_setTriggers(0, 0, 255);
	XInputStandin_connect(0);
	bool restAtAttach = false;
	onRecordedEvent = [&](const RecordedEvent & event, struct Gamepad_device * device) {
		if (event.kind == EventKind::attach) {
			restAtAttach = !device->buttonStates[2] && !device->buttonStates[10] &&
				device->axisStates[0] == 0.0f && device->axisStates[5] == 0.0f;
		}
	};
	Gamepad_init();

	ASSERT_EQ(6u, recordedEvents.size());
	uint32_t id = recordedEvents[0].deviceID;
	EXPECT_EQ((Events{ attachEvent(id), downEvent(id, 2), downEvent(id, 10),
		axisEvent(id, 0, -32768 / 32767.0f, 0.0f), axisEvent(id, 1, 16384 / 32767.0f, 0.0f),
		axisEvent(id, 5, 1.0f, 0.0f) }), recordedEvents);
	EXPECT_TRUE(restAtAttach) << "the attach callback sees the record at rest";
	EXPECT_FALSE(recordedEvents[2].buttonSeen) << "a button callback sees the previous state";
	EXPECT_EQ(1.0f, recordedEvents[5].axisSeen) << "an axis callback sees the new value";

	struct Gamepad_device * device = Gamepad_deviceAtIndex(0);
	for (uint32_t button = 0; button < 14; button++) {
		EXPECT_EQ(button == 2 || button == 10, device->buttonStates[button]) << "button " << button;
	}
	EXPECT_EQ(-32768 / 32767.0f, device->axisStates[0]);
	EXPECT_EQ(16384 / 32767.0f, device->axisStates[1]);
	EXPECT_EQ(1.0f, device->axisStates[5]);

	/* Nothing twice, and the later release matches the reported press. */
	takeRecordedEvents();
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents);
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_DPAD_LEFT);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ upEvent(id, 10) }, recordedEvents);
}

/* A new record at a user index starts from rest, whatever the record before
   it at that index had seen: a pad unplugged and plugged in again holding the
   same state, packet number included, is told that state again after its new
   attach; so is every pad after a shutdown and a new init. */
TEST_F(XInputDetection, RecordAgainAtAUserIndexStartsFromRest) {
	XInputStandin_setButtons(1, XINPUT_GAMEPAD_B);
	XInputStandin_setTriggers(1, 128, 0);
	uint32_t a = startWith({ 0, 1 });

	XInputStandin_disconnect(1);
	Gamepad_detectDevices();
	EXPECT_EQ(Events{ removeEvent(a + 1) }, takeRecordedEvents());
	XInputStandin_connect(1);
	Gamepad_detectDevices();
	EXPECT_EQ((Events{ attachEvent(a + 2), downEvent(a + 2, 11), axisEvent(a + 2, 4, 128 / 255.0f, 0.0f) }),
		takeRecordedEvents());
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents) << "nothing twice";

	Gamepad_shutdown();
	Gamepad_init();
	EXPECT_EQ((Events{ attachEvent(a + 3), attachEvent(a + 4), downEvent(a + 4, 11),
		axisEvent(a + 4, 4, 128 / 255.0f, 0.0f) }), takeRecordedEvents());
	ASSERT_EQ(2u, Gamepad_numDevices());
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	Gamepad_processEvents();
	EXPECT_EQ(Events{ downEvent(a + 3, 10) }, recordedEvents) << "each record polled at its own user index";
}

/* The capabilities query asks for gamepads. XInput takes 0 or
   XINPUT_FLAG_GAMEPAD; the stand-in keeps what it was passed. */
TEST_F(XInputDetection, CapabilitiesAreAskedForGamepads) {
	XInputStandin_connect(1);
	Gamepad_init();
	XInputStandin_disconnect(1);
	Gamepad_detectDevices();

	for (DWORD userIndex = 0; userIndex < XUSER_MAX_COUNT; userIndex++) {
		EXPECT_EQ(2u, XInputStandin_capabilitiesCalls(userIndex)) << "user index " << userIndex;
		EXPECT_EQ((DWORD) XINPUT_FLAG_GAMEPAD, XInputStandin_capabilitiesFlags(userIndex))
			<< "user index " << userIndex;
	}
}

TEST_F(XInputDetection, RemovalsCloseTheGap) {
	uint32_t a = startWith({ 0, 1, 2 });
	uint32_t seenCount = 0;
	bool seenListed = false;
	onRecordedEvent = [&](const RecordedEvent &, struct Gamepad_device * device) {
		seenCount = Gamepad_numDevices();
		seenListed = Gamepad_deviceAtIndex(0) == device;
		EXPECT_EQ(14u, device->numButtons);
	};

	XInputStandin_disconnect(0);
	Gamepad_detectDevices();
	EXPECT_EQ(Events{ removeEvent(a) }, recordedEvents);
	EXPECT_EQ(3u, seenCount) << "the record stays listed during its removal callback";
	EXPECT_TRUE(seenListed) << "the record stays at its position during its removal callback";
	ASSERT_EQ(2u, Gamepad_numDevices());
	EXPECT_EQ(a + 1, idAt(0));
	EXPECT_EQ(a + 2, idAt(1));

	recordedEvents.clear();
	XInputStandin_disconnect(1);
	Gamepad_detectDevices();
	EXPECT_EQ(Events{ removeEvent(a + 1) }, recordedEvents);
	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(a + 2, idAt(0));
}

TEST_F(XInputDetection, AnyCapabilitiesFailureCountsAsGone) {
	for (DWORD result : { 1167u, 5u, 1u }) {
		SCOPED_TRACE("capabilities result " + std::to_string(result));
		Gamepad_shutdown();
		XInputStandin_reset();
		uint32_t first = startWith({ 0 });
		XInputStandin_setCapabilitiesResult(0, result);
		Gamepad_detectDevices();
		EXPECT_EQ(Events{ removeEvent(first) }, recordedEvents);
		EXPECT_EQ(0u, Gamepad_numDevices());
		recordedEvents.clear();
	}
}

TEST_F(XInputDetection, ShutdownFreesWithoutRemovalsAndIdentifiersKeepGrowing) {
	uint32_t first = startWith({ 0, 1 });

	Gamepad_shutdown();
	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(0));
	EXPECT_EQ(0, allocHooks_liveBlocks());

	/* Stopped: nothing is read or reported. */
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	Gamepad_detectDevices();
	Gamepad_processEvents();
	Gamepad_shutdown();
	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_EQ(1u, XInputStandin_stateCalls(0));
	EXPECT_EQ(1u, XInputStandin_capabilitiesCalls(0));

	Gamepad_init();
	EXPECT_EQ((Events{ attachEvent(first + 2), downEvent(first + 2, 10), attachEvent(first + 3) }),
		recordedEvents);
	EXPECT_TRUE(Gamepad_deviceAtIndex(0)->buttonStates[10]);
}

TEST_F(XInputDetection, SecondInitDoesNothing) {
	startWith({ 0, 1 });
	Gamepad_init();
	EXPECT_EQ(Events{}, recordedEvents);
	EXPECT_EQ(2u, Gamepad_numDevices());
	EXPECT_EQ(1u, XInputStandin_capabilitiesCalls(0));
}

/* Each allocation of a new record may fail in turn: nothing leaks, nothing
   is listed, and the next detection brings the controller in. */
TEST_F(XInputDetection, AllocationFailureSkipsTheControllerUntilNextDetection) {
	XInputStandin_connect(1);
	Gamepad_init();
	ASSERT_EQ(1u, recordedEvents.size());
	Gamepad_shutdown();
	recordedEvents.clear();

	for (long n = 1;; n++) {
		SCOPED_TRACE("failing allocation " + std::to_string(n));
		allocHooks_reset();
		allocHooks_failNth(n);
		Gamepad_init();
		bool fired = allocHooks_failureFired();
		allocHooks_failNth(0);
		if (!fired) {
			EXPECT_EQ(1u, recordedEvents.size());
			break;
		}
		EXPECT_EQ(Events{}, recordedEvents);
		EXPECT_EQ(0u, Gamepad_numDevices());
		EXPECT_EQ(0, allocHooks_liveBlocks());

		Gamepad_detectDevices();
		ASSERT_EQ(1u, recordedEvents.size());
		EXPECT_EQ(EventKind::attach, recordedEvents[0].kind);
		EXPECT_EQ(1u, Gamepad_numDevices());
		Gamepad_shutdown();
		EXPECT_EQ(0, allocHooks_liveBlocks());
		recordedEvents.clear();
		ASSERT_LT(n, 10) << "record creation should need only a few allocations";
	}
}

}
