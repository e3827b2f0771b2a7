/*
 * Shared pieces of the HID backend tests: a recorder of every Gamepad API
 * callback, and a fixture that starts each test from a stopped backend and an
 * empty stand-in and, at the end, fails on leaked heap blocks and on CF
 * objects leaked, released too often or used after their release.
 */
#ifndef HID_FIXTURE_H
#define HID_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "hid_standin.h"

enum class Kind { attach, remove, down, up, axis };

struct Event {
	Kind kind;
	uint32_t deviceID;
	uint32_t number;   // button or axis; for attach the button count
	float value;       // axis: new value; attach: the axis count
	float lastValue;
	double timestamp;
};

bool operator==(const Event & left, const Event & right);
std::ostream & operator<<(std::ostream & out, const Event & event);

Event attachEvent(uint32_t deviceID, uint32_t numButtons, uint32_t numAxes);
Event removeEvent(uint32_t deviceID);
Event downEvent(uint32_t deviceID, uint32_t buttonID);
Event upEvent(uint32_t deviceID, uint32_t buttonID);
Event axisEvent(uint32_t deviceID, uint32_t axisID, float value, float lastValue);

/* Every callback lands in events; then onEvent (when set) runs inside the callback. */
struct Recorder {
	static std::vector<Event> events;
	static std::function<void(const Event &)> onEvent;
	static void install();
};

/* Runs the stand-in's run loop once. */
void runLoop();

/* Plugs in a game pad (see HidStandin_addElements for the descriptor). */
int addPad(const char * descriptor, const char * product = "Pad", int32_t vendorID = 0x1234, int32_t productID = 0x5678);

/* Reports a value of the element with this cookie, 4 bytes long by default. */
void report(int device, uint32_t cookie, int64_t value, uint64_t timestamp = 0, int64_t length = 4);

/* Stops the backend and checks that neither heap blocks nor CF objects were
   leaked or misused since the last check; then clears both counters. */
void expectCleanStop();

/* The mach time base the backend reads at the first value of the process. */
#define TEST_TIMEBASE_NUMER 125u
#define TEST_TIMEBASE_DENOM 3u

/* Allocates both queue arrays once per process, which then stay allocated
   (queues never shrink), so that later leak checks count zero blocks. */
void warmUpQueues();

class HidTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
};

#endif
