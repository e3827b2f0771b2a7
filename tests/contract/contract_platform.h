/*
 * The script interface of the contract suite: one small adapter per platform
 * stand-in drives a pad the same way on every backend, so that one table of
 * scenarios (contract_test.cpp) runs unchanged on all three. Each test
 * executable links one backend and its adapter, which defines
 * contractPlatform.
 *
 * A pad has at least two buttons (0, 1) and one axis (0); an axis is set to
 * -1, 0 or 1, values every backend maps exactly.
 */
#ifndef CONTRACT_PLATFORM_H
#define CONTRACT_PLATFORM_H

#include <stdint.h>

#include <string>

/* Where a backend departs from the contract of Gamepad.h on purpose: the
   table of differences written there, as data the scenarios read. */
struct ContractDifferences {
	/* XInput: a button callback still sees the previous state in buttonStates. */
	bool buttonStoredAfterCallback;
	/* HID: pads already plugged in are announced at the first detection, not inside Gamepad_init. */
	bool announcesAtFirstDetection;
	/* HID: every reported axis value is an axisMoved, a repeated one too. */
	bool axisRepeatNotifies;
	/* HID: the attach callback already sees the state learnt before the
	   announcement; elsewhere it sees the record at rest. */
	bool attachSeesHeldState;
};

struct ContractPlatform {
	const char * name;
	ContractDifferences differences;
	/* Nothing plugged in, every counter of the stand-in cleared. */
	void (* reset)(void);
	/* A new pad at rest appears; returns its handle. */
	int (* plug)(void);
	void (* unplug)(int pad);
	/* The pad reports a button or an axis value; the same value again is a repeat. */
	void (* setButton)(int pad, uint32_t button, bool pressed);
	void (* setAxis)(int pad, uint32_t axis, int value);
	/* Lets the platform hand over what happened (the HID run loop runs);
	   the suite then calls Gamepad_detectDevices and Gamepad_processEvents. */
	void (* pump)(void);
	/* After Gamepad_shutdown: what the stand-in found left over or misused, "" when nothing. */
	std::string (* leftovers)(void);
};

extern const ContractPlatform contractPlatform;

#endif
