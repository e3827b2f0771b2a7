/*
 * Shared pieces of the HID backend tests: helpers that script the stand-in,
 * and a fixture that starts each test from a stopped backend, an empty
 * stand-in and the shared event recorder and, at the end, fails on leaked
 * heap blocks, on CF objects leaked, released too often or used after their
 * release, and on any axis value that was not finite.
 */
#ifndef HID_FIXTURE_H
#define HID_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "event_recorder.h"
#include "hid_standin.h"

using Events = std::vector<RecordedEvent>;

/* Runs the stand-in's run loop once in the library's mode, as the
   library's own calls do: what the system has reported so far arrives. */
void runLoop();

/* Plugs in a game pad (see HidStandin_addElements for the descriptor). */
int addPad(const char * descriptor, const char * product = "Pad", int32_t vendorID = 0x1234, int32_t productID = 0x5678);

/* Reports a value of the element with this cookie, 4 bytes long by default. */
void report(int device, uint32_t cookie, int64_t value, uint64_t timestamp = 0, int64_t length = 4);

/* Delivers the queued attachments and forgets what they recorded, for tests
   about later input: a device's input is queued only once it is announced. */
void announce();

/* Plugs in a pad, lets the run loop match it and announces it; returns its identifier. */
uint32_t attachPad(int * device, const char * descriptor);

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
