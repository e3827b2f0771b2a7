/* The stand-in's own checks, on which every fixture teardown relies: leaks, double releases, use after release. */
#include "hid_fixture.h"

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/hid/IOHIDLib.h>

TEST(HidStandin, ReportsLeaksDoubleReleasesAndUseAfterRelease) {
	HidStandin_reset();
	HidStandin_clearReport();
	SInt32 number = 7;
	CFNumberRef kept = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
	CFNumberRef released = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
	CFRelease(released);
	CFRelease(released);
	CFGetTypeID(released);
	HidStandin_report report = HidStandin_getReport();
	EXPECT_EQ(1, report.liveObjects);
	EXPECT_EQ(1, report.overReleases);
	EXPECT_EQ(1, report.misuses) << HidStandin_lastProblem();
	CFRelease(kept);
	HidStandin_clearReport();
	report = HidStandin_getReport();
	EXPECT_EQ(0, report.liveObjects + report.overReleases + report.misuses);
}

/* A device is held by the manager that matched it only until its removal callback returns. */
TEST(HidStandin, RemovedDeviceIsReleasedAfterItsRemovalCallback) {
	static IOHIDDeviceRef removedDevice;
	HidStandin_reset();
	HidStandin_clearReport();
	IOHIDManagerRef manager = IOHIDManagerCreate(kCFAllocatorDefault, kIOHIDOptionsTypeNone);
	IOHIDManagerScheduleWithRunLoop(manager, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
	IOHIDManagerSetDeviceMatchingMultiple(manager, NULL);
	IOHIDManagerRegisterDeviceRemovalCallback(manager, [](void *, IOReturn, void *, IOHIDDeviceRef device) {
		removedDevice = device;
		EXPECT_NE(nullptr, IOHIDDeviceGetProperty(device, CFSTR(kIOHIDVendorIDKey))) << "usable during the callback";
	}, NULL);
	int pad = HidStandin_addDevice(1, 2, "pad", "buttons:1");
	EXPECT_EQ(0, HidStandin_runLoopRunOnce()) << "no matching callback registered";
	HidStandin_unplug(pad);
	EXPECT_EQ(1, HidStandin_runLoopRunOnce());
	IOHIDDeviceRegisterInputValueCallback(removedDevice, NULL, NULL);
	EXPECT_EQ(1, HidStandin_getReport().misuses) << "a device used after its removal must be reported";
	CFRelease(manager);
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects);
	HidStandin_clearReport();
}

/* Descriptor words: how many elements each adds, -1 for a malformed one (which adds nothing). */
TEST(HidStandin, DescriptorWords) {
	struct Case { const char * descriptor; int elements; };
	const Case cases[] = {
		{"hat", 1}, {"hat:1:8", 1}, {"hat:1:8:null", 1}, {"hat:1", -1}, {"hat:1:8:nil", -1},
		{"axis:0:255", 1}, {"misc:-1:1", 1}, {"axis:0", -1}, {"axis:0:x", -1}, {"misc:0:1:2", -1},
		{"buttons:3", 3}, {"buttons:0", 0}, {"buttons:-1", -1}, {"buttons", -1},
		{"output", 1}, {"collection", 1}, {"output:1", -1}, {"knob", -1}, {"", 0},
		{"hat axis:0:3 buttons:2 output", 5}, {"buttons:2 knob", -1},
	};

	HidStandin_reset();
	for (const Case & item : cases) {
		int device = HidStandin_createDevice(1, 5);
		EXPECT_EQ(item.elements, HidStandin_addElements(device, item.descriptor)) << '"' << item.descriptor << '"';
		EXPECT_EQ(item.elements > 0 ? 1 : 0, HidStandin_reportValue(device, 1, 0, 4, 0)) << '"' << item.descriptor << '"';
	}
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects);
	HidStandin_clearReport();
}
