/*
 * Shared fixture of the XInput backend tests, over the shared event recorder:
 * every notification is recorded in order (recordedEvents), a test may react
 * inside a callback (onRecordedEvent), and each case starts from a stopped
 * backend, a reset stand-in and cleared counters.
 */
#ifndef XINPUT_FIXTURE_H
#define XINPUT_FIXTURE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "event_recorder.h"
#include "xinput_standin.h"

/* The attach of an XInput pad: always 14 buttons and 6 axes. */
inline RecordedEvent attachEvent(uint32_t deviceID) {
	return attachEvent(deviceID, 14, 6);
}

typedef std::vector<RecordedEvent> Events;

class XInputTest : public ::testing::Test {
protected:
	/* Stopped backend, reset stand-in, recorder registered, counters cleared. */
	void SetUp() override {
		Gamepad_shutdown();
		XInputStandin_reset();
		Gamepad_deliveryHalted = false;
		installEventRecorder();
		allocHooks_reset();
	}

	/* Stops the backend, unregisters everything and checks that nothing leaked. */
	void TearDown() override {
		onRecordedEvent = nullptr;
		Gamepad_shutdown();
		Gamepad_deliveryHalted = false;
		removeEventRecorder();
		EXPECT_EQ(0, allocHooks_liveBlocks()) << "blocks left allocated after shutdown";
	}

	/* Starts the backend with controllers at these user indexes and returns
	   the identifier of the first one announced; everything recorded at init
	   (the attaches and what the pads held) is cleared. */
	static uint32_t startWith(std::initializer_list<DWORD> userIndexes) {
		for (DWORD userIndex : userIndexes) {
			XInputStandin_connect(userIndex);
		}
		Gamepad_init();
		Events attaches;
		for (const RecordedEvent & event : takeRecordedEvents()) {
			if (event.kind == EventKind::attach) {
				attaches.push_back(event);
			}
		}
		EXPECT_EQ(userIndexes.size(), attaches.size()) << "attach notifications at init";
		return attaches.empty() ? 0 : attaches[0].deviceID;
	}

	/* The identifier of the record at a list position. */
	static uint32_t idAt(uint32_t position) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(position);

		EXPECT_NE(nullptr, device) << "no record at position " << position;
		return device != NULL ? device->deviceID : UINT32_MAX;
	}
};

#endif
