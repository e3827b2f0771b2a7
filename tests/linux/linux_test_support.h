/*
 * Shared fixture of the Linux backend tests: a clean fake kernel, the five
 * callbacks recorded as readable lines, and a few node builders.
 *
 * Identifiers never reset in a process, so recorded lines name devices
 * relative to the first identifier handed out in the test ("d0", "d1", ...).
 */
#ifndef LINUX_TEST_SUPPORT_H
#define LINUX_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <linux/input.h>

#include <stdio.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "fake_kernel.h"

struct AbsAxis {
	int code;
	int32_t minimum;
	int32_t maximum;
	int32_t value;
};

// The text a recorded axis event has, for building expected lines.
inline std::string axisLine(int device, int axis, float value, float lastValue) {
	char text[96];
	snprintf(text, sizeof(text), "axis d%d a%d %.9g <- %.9g", device, axis, (double) value, (double) lastValue);
	return text;
}

class LinuxBackendTest : public ::testing::Test {
protected:
	std::vector<std::string> events;
	std::vector<double> timestamps;
	// Runs after each recorded notification, with the line just recorded.
	std::function<void(const std::string &)> afterEvent;
	uint32_t firstID = 0;
	bool haveFirstID = false;

	void SetUp() override {
		fakeKernel_reset();
		Gamepad_deliveryHalted = false;
		Gamepad_deviceAttachFunc(onAttach, this);
		Gamepad_deviceRemoveFunc(onRemove, this);
		Gamepad_buttonDownFunc(onButtonDown, this);
		Gamepad_buttonUpFunc(onButtonUp, this);
		Gamepad_axisMoveFunc(onAxisMove, this);
	}

	void TearDown() override {
		afterEvent = nullptr;
		Gamepad_shutdown();
		EXPECT_EQ(0, fakeKernel_openDescriptors()) << "descriptors left open after shutdown";
		EXPECT_EQ(0, fakeKernel_badDescriptorCalls()) << "calls on descriptors that were not open";
		Gamepad_deliveryHalted = false;
		Gamepad_deviceAttachFunc(nullptr, nullptr);
		Gamepad_deviceRemoveFunc(nullptr, nullptr);
		Gamepad_buttonDownFunc(nullptr, nullptr);
		Gamepad_buttonUpFunc(nullptr, nullptr);
		Gamepad_axisMoveFunc(nullptr, nullptr);
	}

	// Device number relative to the first identifier seen in this test.
	int relative(uint32_t deviceID) {
		if (!haveFirstID) {
			firstID = deviceID;
			haveFirstID = true;
		}
		return (int) (deviceID - firstID);
	}

	std::vector<std::string> takeEvents() {
		std::vector<std::string> taken;
		taken.swap(events);
		timestamps.clear();
		return taken;
	}

	// The descriptions of the listed devices, in list order.
	static std::vector<std::string> listedNames() {
		std::vector<std::string> names;
		for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
			names.push_back(Gamepad_deviceAtIndex(index)->description);
		}
		return names;
	}

	static struct Gamepad_device * device(uint32_t index) {
		return Gamepad_deviceAtIndex(index);
	}

public:
	// A game pad node with the given keys and axes.
	static void addGamepad(unsigned int number, const char * name, std::initializer_list<int> keys, std::initializer_list<AbsAxis> axes, uint16_t vendor = 0x045e, uint16_t product = 0x028e) {
		fakeKernel_addNode(number, name, vendor, product);
		for (int key : keys) {
			fakeKernel_addKey(number, key);
		}
		for (const AbsAxis & axis : axes) {
			fakeKernel_addAbs(number, axis.code, axis.minimum, axis.maximum, axis.value);
		}
	}

	// A typical pad: buttons 0..3 = SOUTH, EAST, NORTH, WEST; axes 0, 1 = X, Y (0..255); 2, 3 = HAT0X, HAT0Y.
	static void addStandardPad(unsigned int number, const char * name = "Pad") {
		addGamepad(number, name, {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST},
			{{ABS_X, 0, 255, 0}, {ABS_Y, 0, 255, 0}, {ABS_HAT0X, -1, 1, 0}, {ABS_HAT0Y, -1, 1, 0}});
	}

	static void send(unsigned int number, int type, int code, int32_t value, long seconds = 1, long microseconds = 0) {
		fakeKernel_event(number, type, code, value, seconds, microseconds);
	}

	static void sync(unsigned int number, long seconds = 1, long microseconds = 0) {
		fakeKernel_event(number, EV_SYN, SYN_REPORT, 0, seconds, microseconds);
	}

protected:
	void record(const std::string & line, double timestamp) {
		events.push_back(line);
		timestamps.push_back(timestamp);
		if (afterEvent) {
			afterEvent(line);
		}
	}

	static void onAttach(struct Gamepad_device * device, void * context) {
		LinuxBackendTest * test = (LinuxBackendTest *) context;
		char text[160];
		snprintf(text, sizeof(text), "attach d%d \"%s\" b%u a%u", test->relative(device->deviceID), device->description, device->numButtons, device->numAxes);
		test->record(text, 0);
	}

	static void onRemove(struct Gamepad_device * device, void * context) {
		LinuxBackendTest * test = (LinuxBackendTest *) context;
		test->record("remove d" + std::to_string(test->relative(device->deviceID)), 0);
	}

	static void onButtonDown(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
		LinuxBackendTest * test = (LinuxBackendTest *) context;
		test->record("down d" + std::to_string(test->relative(device->deviceID)) + " b" + std::to_string(buttonID), timestamp);
	}

	static void onButtonUp(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
		LinuxBackendTest * test = (LinuxBackendTest *) context;
		test->record("up d" + std::to_string(test->relative(device->deviceID)) + " b" + std::to_string(buttonID), timestamp);
	}

	static void onAxisMove(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context) {
		LinuxBackendTest * test = (LinuxBackendTest *) context;
		test->record(axisLine(test->relative(device->deviceID), (int) axisID, value, lastValue), timestamp);
	}
};

typedef std::vector<std::string> Lines;

#endif
