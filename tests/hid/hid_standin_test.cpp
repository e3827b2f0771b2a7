/* The stand-in's own checks, on which every fixture teardown relies: leaks, double releases, use after release. */
#include "hid_fixture.h"

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>
#include <IOKit/hid/IOHIDLib.h>

#include <vector>

// Each counter is provoked exactly once with plain number objects: one is never released before
// the report, the other is released twice and then used. Counts of 1, 1 and 1 show that a surplus
// release is counted apart from a use after release.
TEST(HidStandin, ReportsLeaksDoubleReleasesAndUseAfterRelease) {
	HidStandin_reset();
	HidStandin_clearReport();
	SInt32 number = 7;
	CFNumberRef kept = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
	CFNumberRef released = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
	CFRelease(released);
	CFRelease(released);
	// The result is of no interest: touching the object after its last release is the one misuse
	// expected below.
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
	// Static, so that the callback can store into it without a capture: only a lambda without
	// captures converts to the C function pointer the manager takes.
	static IOHIDDeviceRef removedDevice;
	HidStandin_reset();
	HidStandin_clearReport();
	IOHIDManagerRef manager = IOHIDManagerCreate(kCFAllocatorDefault, kIOHIDOptionsTypeNone);
	IOHIDManagerScheduleWithRunLoop(manager, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
	// NULL sets no criteria, so every device matches.
	IOHIDManagerSetDeviceMatchingMultiple(manager, NULL);
	IOHIDManagerRegisterDeviceRemovalCallback(manager, [](void *, IOReturn, void *, IOHIDDeviceRef device) {
		removedDevice = device;
		EXPECT_NE(nullptr, IOHIDDeviceGetProperty(device, CFSTR(kIOHIDVendorIDKey))) << "usable during the callback";
	}, NULL);
	int pad = HidStandin_addDevice(1, 2, "pad", "buttons:1");
	// The run returns the number of callbacks it made. The pad is matched here although nobody is
	// told, which is why its removal below still makes 1 callback.
	EXPECT_EQ(0, HidStandin_runLoopRunOnce()) << "no matching callback registered";
	HidStandin_unplug(pad);
	EXPECT_EQ(1, HidStandin_runLoopRunOnce());
	// Nothing here retained the device, so the pointer saved by the callback is stale by now, on
	// purpose.
	IOHIDDeviceRegisterInputValueCallback(removedDevice, NULL, NULL);
	EXPECT_EQ(1, HidStandin_getReport().misuses) << "a device used after its removal must be reported";
	CFRelease(manager);
	HidStandin_reset();
	// Only live objects are checked, because the misuse provoked above stands in the report until
	// it is cleared.
	EXPECT_EQ(0, HidStandin_getReport().liveObjects);
	HidStandin_clearReport();
}

/* Descriptor words: how many elements each adds, -1 for a malformed one (which adds nothing). */
TEST(HidStandin, DescriptorWords) {
	struct Case { const char * descriptor; int elements; };
	// In the row of several words the counts add up: hat 1, axis 1, buttons:2 gives 2 and output
	// 1, together 5. One malformed word spoils the whole descriptor: "buttons:2 knob" gives -1,
	// and its two valid buttons are not added either.
	const Case cases[] = {
		{"hat", 1}, {"hat:1:8", 1}, {"hat:1:8:null", 1}, {"hat:1", -1}, {"hat:1:8:nil", -1},
		{"axis:0:255", 1}, {"misc:-1:1", 1}, {"axis:0", -1}, {"axis:0:x", -1}, {"misc:0:1:2", -1},
		{"buttons:3", 3}, {"buttons:0", 0}, {"buttons:-1", -1}, {"buttons", -1},
		{"output", 1}, {"collection", 1}, {"output:1", -1}, {"knob", -1}, {"", 0},
		{"hat axis:0:3 buttons:2 output", 5}, {"buttons:2 knob", -1},
		{"button:0x0c:0x223", 1}, {"button:9:0", -1}, {"button:9", -1}, {"button:-9:1", -1},
		{"usage:0x02:0xc4:0:1023", 1}, {"usage:2:0xc4:0", -1}, {"usage:2:z:0:1", -1},
	};

	HidStandin_reset();
	for (const Case & item : cases) {
		int device = HidStandin_createDevice(1, 5);
		EXPECT_EQ(item.elements, HidStandin_addElements(device, item.descriptor)) << '"' << item.descriptor << '"';
		// Cookie 1 is the first element added, so the report succeeds exactly when the descriptor
		// added something. This checks the device itself and not just the returned count: after -1
		// or 0 there must be no element to report to.
		EXPECT_EQ(item.elements > 0 ? 1 : 0, HidStandin_reportValue(device, 1, 0, 4, 0)) << '"' << item.descriptor << '"';
	}
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects);
	HidStandin_clearReport();
}

/* A started manager over the stand-in with the given callbacks, matching every device. */
static IOHIDManagerRef startManager(IOHIDDeviceCallback matched, IOHIDDeviceCallback removed, bool callbackFirst) {
	IOHIDManagerRef manager = IOHIDManagerCreate(kCFAllocatorDefault, kIOHIDOptionsTypeNone);
	IOHIDManagerScheduleWithRunLoop(manager, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
	// Both branches end with the same registrations; only the order differs, and it decides how
	// often a device that is already present is reported.
	if (callbackFirst) {
		IOHIDManagerRegisterDeviceMatchingCallback(manager, matched, NULL);
	}
	IOHIDManagerSetDeviceMatchingMultiple(manager, NULL);
	if (!callbackFirst) {
		IOHIDManagerRegisterDeviceMatchingCallback(manager, matched, NULL);
	}
	IOHIDManagerRegisterDeviceRemovalCallback(manager, removed, NULL);
	// The reference from the create call passes to the caller, who has to release it.
	return manager;
}

static int matchings;
// Borrowed from the manager and overwritten by each match, so it is usable only while the pad is
// plugged in and that manager lives.
static IOHIDDeviceRef matchedDevice;
static IOHIDManagerRef managerToRelease;

static void countMatching(void *, IOReturn, void *, IOHIDDeviceRef device) {
	matchings++;
	matchedDevice = device;
}

// Drops the manager's only reference while the manager is still in the middle of calling back. The
// test must set managerToRelease before the run that delivers the removal.
static void releaseManager(void *, IOReturn, void *, IOHIDDeviceRef) {
	CFRelease(managerToRelease);
}

/* A present device is reported twice when the matching callback was registered before the matching was set. */
TEST(HidStandin, MatchingCallbackRegisteredFirstSeesPresentDevicesTwice) {
	for (bool callbackFirst : {false, true}) {
		HidStandin_reset();
		HidStandin_clearReport();
		// Another manager matches the pad first, so that the device is already present when the
		// manager under test starts.
		IOHIDManagerRef early = startManager(countMatching, NULL, false);
		HidStandin_addDevice(1, 2, "pad", "buttons:1");
		HidStandin_runLoopRunOnce();
		// The early manager shares the callback and has just counted its own match, which must not
		// enter the result.
		matchings = 0;
		IOHIDManagerRef manager = startManager(countMatching, NULL, callbackFirst);
		HidStandin_runLoopRunOnce();
		// The count spans two runs, so a repeated report is seen whichever of them brings it.
		HidStandin_runLoopRunOnce();
		EXPECT_EQ(callbackFirst ? 2 : 1, matchings) << (callbackFirst ? "callback first" : "matching first");
		CFRelease(manager);
		CFRelease(early);
		HidStandin_reset();
		EXPECT_EQ(0, HidStandin_getReport().liveObjects + HidStandin_getReport().misuses) << HidStandin_lastProblem();
		HidStandin_clearReport();
	}
}

/* A matching dictionary for one Generic Desktop usage. */
static CFDictionaryRef usageDictionary(SInt32 usage) {
	SInt32 page = kHIDPage_GenericDesktop;
	CFNumberRef numbers[2] = {CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &page),
		CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &usage)};
	const void * keys[2] = {CFSTR(kIOHIDDeviceUsagePageKey), CFSTR(kIOHIDDeviceUsageKey)};
	const void * values[2] = {numbers[0], numbers[1]};
	CFDictionaryRef dictionary = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 2,
		&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
	// The type callbacks made the dictionary retain both numbers, so only the creation references
	// end here. The dictionary itself is the caller's to release.
	CFRelease(numbers[0]);
	CFRelease(numbers[1]);
	return dictionary;
}

// Matches and removals are both appended here: for one pad heard twice, entries 0 and 1 are the
// matches, 2 and 3 the removals. The pointers are not retained, so after the removal they are only
// compared.
static std::vector<IOHIDDeviceRef> heardDevices;

/* As IOKit does: a pad matched by two dictionaries arrives as two device
   objects, which share one service and registry entry, and each is removed
   on its own. */
TEST(HidStandin, EachMatchingNotificationHandsOverANewObject) {
	HidStandin_reset();
	HidStandin_clearReport();
	heardDevices.clear();
	IOHIDDeviceCallback hear = [](void *, IOReturn, void *, IOHIDDeviceRef device) { heardDevices.push_back(device); };
	IOHIDManagerRef manager = IOHIDManagerCreate(kCFAllocatorDefault, kIOHIDOptionsTypeNone);
	IOHIDManagerScheduleWithRunLoop(manager, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
	const void * dictionaries[2] = {usageDictionary(kHIDUsage_GD_Joystick), usageDictionary(kHIDUsage_GD_GamePad)};
	CFArrayRef matching = CFArrayCreate(kCFAllocatorDefault, dictionaries, 2, &kCFTypeArrayCallBacks);
	IOHIDManagerSetDeviceMatchingMultiple(manager, matching);
	CFRelease(matching);
	CFRelease(dictionaries[0]);
	CFRelease(dictionaries[1]);
	IOHIDManagerRegisterDeviceMatchingCallback(manager, hear, NULL);
	IOHIDManagerRegisterDeviceRemovalCallback(manager, hear, NULL);
	int pad = HidStandin_createDevice(1, 5);
	// The pairs are the usages of the two dictionaries, 5 for the game pad and 4 for the joystick
	// on page 1. They are added before plugging in, so the pad meets both dictionaries when it is
	// matched.
	HidStandin_addUsagePair(pad, 1, 5);
	HidStandin_addUsagePair(pad, 1, 4);
	HidStandin_plugIn(pad);
	EXPECT_EQ(2, HidStandin_runLoopRunOnce());
	ASSERT_EQ(2u, heardDevices.size());
	EXPECT_NE(heardDevices[0], heardDevices[1]);
	// Read while the pad is still plugged in, since the device objects may not be used once their
	// removal has been delivered.
	io_service_t services[2] = {IOHIDDeviceGetService(heardDevices[0]), IOHIDDeviceGetService(heardDevices[1])};
	EXPECT_NE(IO_OBJECT_NULL, services[0]);
	EXPECT_EQ(services[0], services[1]);
	uint64_t entryID = 0;
	EXPECT_EQ(KERN_SUCCESS, IORegistryEntryGetRegistryEntryID(services[0], &entryID));
	EXPECT_NE(0u, entryID);
	HidStandin_unplug(pad);
	EXPECT_EQ(2, HidStandin_runLoopRunOnce());
	ASSERT_EQ(4u, heardDevices.size());
	// The removals hand back the very objects of the matches, in the same order, so a client can
	// find its device by pointer.
	EXPECT_EQ(heardDevices[0], heardDevices[2]);
	EXPECT_EQ(heardDevices[1], heardDevices[3]);
	CFRelease(manager);
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects + HidStandin_getReport().misuses) << HidStandin_lastProblem();
	HidStandin_clearReport();
}

static std::vector<CFIndex> queuedValues;

/* As IOKit does: a device object's value queue holds 20 values between two
   runs and drops the newest beyond that, while the element's current value
   is always the newest. */
TEST(HidStandin, ValueQueueHoldsTwentyAndDropsTheNewest) {
	HidStandin_reset();
	HidStandin_clearReport();
	queuedValues.clear();
	IOHIDManagerRef manager = startManager(countMatching, NULL, false);
	int pad = HidStandin_addDevice(1, 2, "pad", "axis:0:255");
	// This run delivers the match that sets matchedDevice, which the registration below needs.
	HidStandin_runLoopRunOnce();
	IOHIDDeviceRegisterInputValueCallback(matchedDevice, [](void *, IOReturn, void *, IOHIDValueRef value) {
		queuedValues.push_back(IOHIDValueGetIntegerValue(value));
	}, NULL);
	// No run comes in between, so 1 to 20 fill the queue and 21 to 25 are dropped. Each value is
	// also its own timestamp, which shows below which report the device holds.
	for (int value = 1; value <= 25; value++) {
		HidStandin_reportValue(pad, 1, value, 4, (uint64_t) value);
	}
	EXPECT_EQ(20, HidStandin_runLoopRunOnce());
	ASSERT_EQ(20u, queuedValues.size());
	// Had the oldest values been dropped instead, the last one would be 25.
	EXPECT_EQ(20, queuedValues.back());
	CFArrayRef elements = IOHIDDeviceCopyMatchingElements(matchedDevice, NULL, kIOHIDOptionsTypeNone);
	IOHIDValueRef current = NULL;
	EXPECT_EQ(kIOReturnSuccess, IOHIDDeviceGetValue(matchedDevice, (IOHIDElementRef) CFArrayGetValueAtIndex(elements, 0), &current));
	ASSERT_NE(nullptr, current);
	EXPECT_EQ(25, IOHIDValueGetIntegerValue(current));
	EXPECT_EQ(25u, IOHIDValueGetTimeStamp(current));
	// The element is borrowed from this array, so the array is released only after the value has
	// been read. The value comes from a Get call and is not released.
	CFRelease(elements);
	// Unregistering takes the same context as registering, here NULL, and comes before the
	// manager's release because the device may go with it.
	IOHIDDeviceRegisterInputValueCallback(matchedDevice, NULL, NULL);
	CFRelease(manager);
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects + HidStandin_getReport().misuses) << HidStandin_lastProblem();
	HidStandin_clearReport();
}

/* Value callbacks are kept per context: unregistering with another context removes nothing. */
TEST(HidStandin, ValueCallbacksAreKeptPerContext) {
	static int calls[2];
	HidStandin_reset();
	HidStandin_clearReport();
	IOHIDManagerRef manager = startManager(countMatching, NULL, false);
	int pad = HidStandin_addDevice(1, 2, "pad", "buttons:1");
	HidStandin_runLoopRunOnce();
	// The context carries the index into calls, so one function serves both registrations and
	// still shows which of them was called.
	IOHIDValueCallback count = [](void * context, IOReturn, void *, IOHIDValueRef) { calls[(intptr_t) context]++; };
	IOHIDDeviceRegisterInputValueCallback(matchedDevice, count, (void *) 0);
	IOHIDDeviceRegisterInputValueCallback(matchedDevice, count, (void *) 1);
	// The same function and context again make no third registration: the one value reported below
	// raises calls[1] to 1, not 2.
	IOHIDDeviceRegisterInputValueCallback(matchedDevice, count, (void *) 1);
	EXPECT_EQ(2, HidStandin_valueCallbackRegistered(pad));
	HidStandin_reportValue(pad, 1, 1, 4, 0);
	HidStandin_runLoopRunOnce();
	EXPECT_EQ(1, calls[0]);
	EXPECT_EQ(1, calls[1]);
	IOHIDDeviceRegisterInputValueCallback(matchedDevice, NULL, (void *) 7);
	EXPECT_EQ(2, HidStandin_valueCallbackRegistered(pad)) << "another context removes nothing";
	IOHIDDeviceRegisterInputValueCallback(matchedDevice, NULL, (void *) 1);
	EXPECT_EQ(1, HidStandin_valueCallbackRegistered(pad));
	// With context 1 gone, this value reaches context 0 alone, so the counts go from 1 and 1 to 2
	// and 1.
	HidStandin_reportValue(pad, 1, 0, 4, 0);
	HidStandin_runLoopRunOnce();
	EXPECT_EQ(2, calls[0]);
	EXPECT_EQ(1, calls[1]);
	CFRelease(manager);
	HidStandin_reset();
	EXPECT_EQ(0, HidStandin_getReport().liveObjects + HidStandin_getReport().misuses) << HidStandin_lastProblem();
	HidStandin_clearReport();
}

/* The manager is not retained across its removal callback and is used after it: a release inside is caught. */
TEST(HidStandin, ManagerReleasedInsideItsRemovalCallbackIsCaught) {
	HidStandin_reset();
	HidStandin_clearReport();
	managerToRelease = startManager(countMatching, releaseManager, false);
	int pad = HidStandin_addDevice(1, 2, "pad", "buttons:1");
	HidStandin_runLoopRunOnce();
	HidStandin_unplug(pad);
	HidStandin_runLoopRunOnce();
	EXPECT_EQ(1, HidStandin_getReport().misuses) << "the release inside the callback went unnoticed";
	// There is no CFRelease of the manager here, because the callback has already given up its
	// only reference.
	HidStandin_reset();
	HidStandin_clearReport();
}

/* Numbers that do not fit the asked type are clamped to its range, as CF does, and reported inexact. */
TEST(HidStandin, NumbersThatDoNotFitAreClamped) {
	struct Case { int64_t stored; int32_t expected; Boolean exact; };
	// The rows past the range tell clamping from cutting off the upper bits: 1 << 32 has 32 zero
	// low bits and would be cut to 0, and INT32_MAX + 1 would wrap to INT32_MIN, while both must
	// give INT32_MAX.
	const Case cases[] = {
		{5, 5, 1}, {-5, -5, 1}, {INT32_MAX, INT32_MAX, 1}, {(int64_t) INT32_MAX + 1, INT32_MAX, 0},
		{INT64_MAX, INT32_MAX, 0}, {(int64_t) INT32_MIN - 1, INT32_MIN, 0}, {INT64_MIN, INT32_MIN, 0},
		{(int64_t) 1 << 32, INT32_MAX, 0},
	};

	HidStandin_reset();
	HidStandin_clearReport();
	for (const Case & item : cases) {
		CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &item.stored);
		// No row expects 0, so a call that failed to write a result for an inexact number would be
		// noticed.
		SInt32 read = 0;
		EXPECT_EQ(item.exact, CFNumberGetValue(number, kCFNumberSInt32Type, &read)) << item.stored;
		EXPECT_EQ(item.expected, read) << item.stored;
		CFRelease(number);
	}
	// A floating-point number beyond even the 64-bit range, about 9.2e18, must be clamped in the
	// same way.
	double real = 1e30;
	CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &real);
	SInt32 read = 0;
	EXPECT_EQ(0, CFNumberGetValue(number, kCFNumberSInt32Type, &read));
	EXPECT_EQ(INT32_MAX, read);
	CFRelease(number);
	HidStandin_clearReport();
}
