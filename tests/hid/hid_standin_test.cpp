/* The stand-in's own checks, on which every fixture teardown relies: leaks, double releases, use after release. */
#include "hid_fixture.h"

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/hid/IOHIDLib.h>

// The second CFRelease counts only as an over-release and the CFGetTypeID after it only as a
// misuse, while kept is the one live object, so each counter is expected to be exactly 1.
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
	// Static because a lambda converted to a C callback cannot capture locals. It takes no
	// reference, so it dangles once the manager lets go of the device.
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
	// The deliberate use after release: nothing holds the device any more, and the one misuse
	// expected below comes from this call.
	IOHIDDeviceRegisterInputValueCallback(removedDevice, NULL, NULL);
	EXPECT_EQ(1, HidStandin_getReport().misuses) << "a device used after its removal must be reported";
	CFRelease(manager);
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects);
	// Drops the misuse provoked above, so that it does not count against a later test.
	HidStandin_clearReport();
}
