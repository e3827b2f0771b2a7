/*
 * Shared fixture of the Linux backend tests, over the shared event recorder
 * as in the XInput and HID tests: every notification is recorded in order
 * (recordedEvents), a test may react inside a callback (onRecordedEvent),
 * and each case starts from a clean fake kernel. An attach also keeps the
 * description the callback saw (attachedNames), and a few builders make
 * nodes.
 *
 * Identifiers never reset in a process, so a test names its devices by the
 * order they are announced in it: id(0), id(1), ...
 */
#ifndef LINUX_FIXTURE_H
#define LINUX_FIXTURE_H

#include <gtest/gtest.h>

#include <linux/input.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "event_recorder.h"
#include "fake_kernel.h"

struct AbsAxis {
	int code;
	int32_t minimum;
	int32_t maximum;
	int32_t value;
};

typedef std::vector<std::string> Names;
typedef std::vector<RecordedEvent> Events;

/* The description each attach callback saw, in order: what the Linux tests
   check of an attach beyond the shared recorder's counts. */
extern Names attachedNames;

class LinuxTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	/* The identifier of the n-th device announced in this test (or since
	   the last restart): identifiers come from one counter. */
	uint32_t id(uint32_t n) const { return baseID + n; }
	/* Events written with device numbers 0, 1, ... (for a table made before
	   its rows run) with this test's identifiers in their place. */
	Events withIDs(Events numbered) const;
	RecordedEvent withIDs(RecordedEvent numbered) const;
	/* Forgets the events and the attached names recorded so far. */
	static void clearEvents();
	/* Between the rows of a table: the backend stopped, the fake kernel
	   clean, the events forgotten and the devices numbered from 0 again. */
	void restart();
	/* The descriptions of the listed devices, in list order. */
	static Names listedNames();
	static struct Gamepad_device * device(uint32_t index) { return Gamepad_deviceAtIndex(index); }

public:
	/* A node with the given keys and axes. */
	static void addGamepad(unsigned int number, const char * name, std::initializer_list<int> keys,
		std::initializer_list<AbsAxis> axes, uint16_t vendor = 0x045e, uint16_t product = 0x028e);
	/* A typical pad resting at 0: buttons 0..3 = SOUTH, EAST, NORTH, WEST;
	   axes 0, 1 = X, Y (-127..127); 2, 3 = HAT0X, HAT0Y. */
	static void addStandardPad(unsigned int number, const char * name = "Pad");
	static void send(unsigned int number, int type, int code, int32_t value, long seconds = 1,
		long microseconds = 0);
	static void sync(unsigned int number, long seconds = 1, long microseconds = 0);

private:
	uint32_t baseID = 0;
	void startCounting();
};

#endif
