/* HID manager start and stop, device matching, records, removal. */
#include "hid_fixture.h"

#include <IOKit/hid/IOHIDKeys.h>

#include <string>

#include "Gamepad_describe.h"

/* Its own suite, so that a run names the file a failure comes from. */
class HidDevices : public HidTest {};

/* One hat switch listed first, four axes and twelve buttons: six axes, the hat's two first. */
TEST_F(HidDevices, HatFirstDeviceHasSixAxesAndTwelveButtons) {
	Gamepad_init();
	int pad = addPad("collection hat axis:0:255 axis:0:255 misc:0:255 axis:0:255 buttons:12 output", "Hat Pad", 0x2a1, 0x7e3);
	runLoop();
	announce();
	ASSERT_EQ(1u, Gamepad_numDevices());
	struct Gamepad_device * device = Gamepad_deviceAtIndex(0);
	EXPECT_EQ(6u, device->numAxes);
	EXPECT_EQ(12u, device->numButtons);
	EXPECT_EQ(0x2a1, device->vendorID);
	EXPECT_EQ(0x7e3, device->productID);
	EXPECT_STREQ("Hat Pad", device->description);

	uint32_t id = device->deviceID;
	report(pad, 2, 3);     // the hat: down-right
	report(pad, 6, 255);   // the last plain axis
	report(pad, 18, 1);    // the last button
	runLoop();
	Gamepad_processEvents();
	EXPECT_EQ((Events{axisEvent(id, 0, 1, 0), axisEvent(id, 1, 1, 0), axisEvent(id, 5, 1, 0), downEvent(id, 11)}), recordedEvents);
}

/* The library runs a run-loop mode of its own, inside its own calls only:
   an application that never runs its run loop gets the pads plugged in
   before the start at its first detection, their input and their removal,
   and one that runs its run loop in the default mode hears none of it there. */
TEST_F(HidDevices, OnlyTheLibrarysCallsRunItsRunLoopMode) {
	int buttons = addPad("buttons:1", "buttons");
	int stick = addPad("axis:0:255", "stick");
	Gamepad_init();
	EXPECT_EQ(0, HidStandin_runLoopRunOnce()) << "a library callback ran in the application's own run";
	EXPECT_EQ(0u, Gamepad_numDevices());
	Gamepad_detectDevices();
	ASSERT_EQ(2u, Gamepad_numDevices());
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(buttons, 1, 1);
	report(stick, 1, 255);
	EXPECT_EQ(0, HidStandin_runLoopRunOnce());
	Gamepad_processEvents();
	HidStandin_unplug(buttons);
	EXPECT_EQ(0, HidStandin_runLoopRunOnce());
	EXPECT_EQ(2u, Gamepad_numDevices());
	Gamepad_processEvents();
	EXPECT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ((Events{attachEvent(id, 1, 0), attachEvent(id + 1, 0, 1), downEvent(id, 0), axisEvent(id + 1, 0, 1, 0),
		removeEvent(id)}), recordedEvents);
}

/* Two devices matched in one run are listed and announced in matching order, with consecutive identifiers. */
TEST_F(HidDevices, AttachOrderAndConsecutiveIdentifiers) {
	Gamepad_init();
	addPad("buttons:2 axis:0:1", "first");
	addPad("buttons:5", "second");
	runLoop();
	EXPECT_EQ(Events{}, recordedEvents) << "attachments wait for detection";
	ASSERT_EQ(2u, Gamepad_numDevices());
	uint32_t firstID = Gamepad_deviceAtIndex(0)->deviceID;
	EXPECT_STREQ("first", Gamepad_deviceAtIndex(0)->description);
	EXPECT_EQ(firstID + 1, Gamepad_deviceAtIndex(1)->deviceID);
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(2));
	Gamepad_detectDevices();
	Gamepad_detectDevices();
	EXPECT_EQ((Events{attachEvent(firstID, 2, 1), attachEvent(firstID + 1, 5, 0)}), recordedEvents);
}

/* Removing the first of two: one notification; the second moves to position 0; during the callback the device is still listed. */
TEST_F(HidDevices, RemovalOfTheFirstOfTwo) {
	Gamepad_init();
	int first = addPad("buttons:1", "first");
	addPad("buttons:1", "second");
	runLoop();
	Gamepad_detectDevices();
	struct Gamepad_device * removed = Gamepad_deviceAtIndex(0);
	uint32_t firstID = removed->deviceID;
	uint32_t countInside = 0;
	struct Gamepad_device * atZeroInside = nullptr;
	onRecordedEvent = [&](const RecordedEvent &, struct Gamepad_device *) {
		countInside = Gamepad_numDevices();
		atZeroInside = Gamepad_deviceAtIndex(0);
	};
	HidStandin_unplug(first);
	runLoop();
	EXPECT_EQ(2u, countInside);
	EXPECT_EQ(removed, atZeroInside);
	ASSERT_EQ(1u, Gamepad_numDevices());
	EXPECT_EQ(firstID + 1, Gamepad_deviceAtIndex(0)->deviceID);
	EXPECT_STREQ("second", Gamepad_deviceAtIndex(0)->description);
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(1));
	EXPECT_EQ((Events{attachEvent(firstID, 1, 0), attachEvent(firstID + 1, 1, 0), removeEvent(firstID)}), recordedEvents);
}

/* Shutdown frees every record without removal callbacks and drops their queued events; a new start finds the devices anew. */
TEST_F(HidDevices, ShutdownDropsRecordsAndQueuedEventsSilently) {
	Gamepad_init();
	int pad = addPad("buttons:1");
	runLoop();
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(pad, 1, 1);
	runLoop();
	Gamepad_shutdown();
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(0, HidStandin_valueCallbackRegistered(pad));
	EXPECT_EQ(0, HidStandin_liveManagers());
	Gamepad_detectDevices();
	Gamepad_processEvents();
	EXPECT_EQ(Events{}, recordedEvents);
	Gamepad_init();
	Gamepad_detectDevices();
	EXPECT_EQ(Events{attachEvent(id + 1, 1, 0)}, recordedEvents) << "a new start gives a new identifier";
}

/* A second init while started changes nothing; a stopped backend ignores every call. */
TEST_F(HidDevices, SecondInitAndCallsWhileStopped) {
	Gamepad_detectDevices();
	Gamepad_processEvents();
	Gamepad_shutdown();
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(nullptr, Gamepad_deviceAtIndex(0));
	Gamepad_init();
	Gamepad_init();
	EXPECT_EQ(1, HidStandin_liveManagers());
	addPad("buttons:1");
	runLoop();
	Gamepad_detectDevices();
	EXPECT_EQ(1u, recordedEvents.size());
}

/* Only joysticks, game pads and multi-axis controllers of the Generic Desktop page are matched. */
TEST_F(HidDevices, MatchingUsages) {
	struct Case { uint32_t usagePage; uint32_t usage; bool matched; };
	const Case cases[] = {{1, 4, true}, {1, 5, true}, {1, 8, true}, {1, 2, false}, {1, 6, false}, {12, 5, false}, {2, 4, false}};

	Gamepad_init();
	for (const Case & item : cases) {
		int device = HidStandin_createDevice(item.usagePage, item.usage);
		HidStandin_plugIn(device);
		uint32_t before = Gamepad_numDevices();
		runLoop();
		EXPECT_EQ(before + (item.matched ? 1 : 0), Gamepad_numDevices()) << "usage page " << item.usagePage << ", usage " << item.usage;
	}
}

/* The description is the product name in UTF-8 with "?" for what cannot be converted, else "[Unknown]". */
TEST_F(HidDevices, Descriptions) {
	struct Case { std::u16string product; bool present; bool asNumber; const char * expected; };
	const Case cases[] = {
		{u"Pad One", true, false, "Pad One"},
		{u"Contr\u00f4leur \u30b2\u30fc\u30e0", true, false, "Contr\xc3\xb4leur \xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0"},
		{u"Pad \U0001F3AE", true, false, "Pad \xf0\x9f\x8e\xae"},
		{std::u16string(u"A") + (char16_t) 0xD800 + u"B" + (char16_t) 0xDC00, true, false, "A?B?"},
		{u"", true, false, ""},
		{u"", false, false, "[Unknown]"},
		{u"", true, true, "[Unknown]"},
	};

	Gamepad_init();
	uint32_t index = 0;
	for (const Case & item : cases) {
		int device = HidStandin_createDevice(1, 5);
		if (item.asNumber) {
			HidStandin_setNumberProperty(device, "Product", 42);
		} else if (item.present) {
			HidStandin_setUtf16Property(device, "Product", (const uint16_t *) item.product.data(), item.product.size());
		}
		HidStandin_plugIn(device);
		runLoop();
		ASSERT_EQ(index + 1, Gamepad_numDevices());
		EXPECT_STREQ(item.expected, Gamepad_deviceAtIndex(index)->description) << "case " << index;
		index++;
	}
}

/* Vendor and product numbers that are missing or not numbers give 0. */
TEST_F(HidDevices, VendorAndProductNumbers) {
	enum Form { number, missing, text };
	struct Case { Form vendor; Form product; int32_t expectedVendor; int32_t expectedProduct; };
	const Case cases[] = {{number, number, 0x3b2, 0x1c4}, {missing, number, 0, 0x1c4}, {text, missing, 0, 0}, {number, text, 0x3b2, 0}};

	Gamepad_init();
	uint32_t index = 0;
	for (const Case & item : cases) {
		int device = HidStandin_createDevice(1, 4);
		const Form forms[2] = {item.vendor, item.product};
		const char * const keys[2] = {"VendorID", "ProductID"};
		const int64_t numbers[2] = {0x3b2, 0x1c4};
		for (int which = 0; which < 2; which++) {
			if (forms[which] == number) {
				HidStandin_setNumberProperty(device, keys[which], numbers[which]);
			} else if (forms[which] == text) {
				HidStandin_setStringProperty(device, keys[which], "1356");
			}
		}
		HidStandin_plugIn(device);
		runLoop();
		ASSERT_EQ(index + 1, Gamepad_numDevices());
		EXPECT_EQ(item.expectedVendor, Gamepad_deviceAtIndex(index)->vendorID) << "case " << index;
		EXPECT_EQ(item.expectedProduct, Gamepad_deviceAtIndex(index)->productID) << "case " << index;
		index++;
	}
}

/* Without a HID manager the backend stays stopped; a later init can start it. */
TEST_F(HidDevices, ManagerThatCannotBeCreated) {
	HidStandin_failManagerCreate(1);
	Gamepad_init();
	addPad("buttons:1");
	runLoop();
	Gamepad_detectDevices();
	Gamepad_processEvents();
	Gamepad_shutdown();
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ(Events{}, recordedEvents);
	HidStandin_failManagerCreate(0);
	Gamepad_init();
	runLoop();
	EXPECT_EQ(1u, Gamepad_numDevices());
}

/* A device whose element list cannot be had is listed with no axes and no buttons. */
TEST_F(HidDevices, ElementListThatCannotBeHad) {
	Gamepad_init();
	int device = HidStandin_createDevice(1, 5);
	HidStandin_addElements(device, "buttons:3 axis:0:1");
	HidStandin_failElementList(device, 1);
	HidStandin_plugIn(device);
	runLoop();
	Gamepad_detectDevices();
	ASSERT_EQ(1u, Gamepad_numDevices());
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	report(device, 1, 1);
	runLoop();
	Gamepad_processEvents();
	EXPECT_EQ(Events{attachEvent(id, 0, 0)}, recordedEvents);
}

/* A pad declaring two of the matched usages is reported twice by the system
   (once per matching dictionary, each time as a new device object of the
   same registry entry), yet becomes one record: one attachment, each value
   once, one removal. */
TEST_F(HidDevices, DeviceDeclaringTwoMatchedUsagesIsListedOnce) {
	Gamepad_init();
	int pad = HidStandin_createDevice(1, 5);
	HidStandin_addUsagePair(pad, 1, 5);
	HidStandin_addUsagePair(pad, 1, 4);
	HidStandin_addElements(pad, "buttons:1");
	HidStandin_plugIn(pad);
	EXPECT_EQ(2, HidStandin_runManagerModesOnce()) << "the stand-in reports such a pad twice";
	ASSERT_EQ(1u, Gamepad_numDevices());
	uint32_t id = Gamepad_deviceAtIndex(0)->deviceID;
	Gamepad_detectDevices();
	report(pad, 1, 1);
	runLoop();
	Gamepad_processEvents();
	HidStandin_unplug(pad);
	runLoop();
	EXPECT_EQ(0u, Gamepad_numDevices());
	EXPECT_EQ((Events{attachEvent(id, 1, 0), downEvent(id, 0), removeEvent(id)}), recordedEvents);
}

/* Devices plugged in before the start are matched once: the matching
   callback is registered only after the matching is set. */
TEST_F(HidDevices, DevicesPresentAtTheStartAreMatchedOnce) {
	Gamepad_init();
	addPad("buttons:1");
	runLoop();
	Gamepad_shutdown();
	Gamepad_init();
	EXPECT_EQ(0u, Gamepad_numDevices()) << "matched inside init: the callback was there before the matching";
	runLoop();
	runLoop();
	EXPECT_EQ(1u, Gamepad_numDevices());
}

/* What the backend tells Java about each control: usage page and usage, the
   hat's two halves marked, a vendor page coming out negative; the version
   from "VersionNumber" and the bus as USB. */
TEST_F(HidDevices, DescribesEachControlByItsUsage) {
	Gamepad_init();
	int pad = HidStandin_createDevice(1, 5);
	HidStandin_setNumberProperty(pad, "VersionNumber", 0x0114);
	ASSERT_EQ(4, HidStandin_addElements(pad, "axis:0:255 hat buttons:2"));
	HidStandin_element vendor = {kIOHIDElementTypeInput_Button, 5, 0xff00, 0x21, 0, 1, 0};
	HidStandin_addElement(pad, &vendor);
	HidStandin_plugIn(pad);
	runLoop();
	announce();
	ASSERT_EQ(1u, Gamepad_numDevices());
	const struct Gamepad_device * device = Gamepad_deviceAtIndex(0);
	ASSERT_EQ(3u, device->numAxes);
	ASSERT_EQ(3u, device->numButtons);

	EXPECT_EQ(GAMEPAD_BACKEND_IOKIT_HID, Gamepad_describeBackend());
	EXPECT_EQ(3, Gamepad_describeBus(device));
	EXPECT_EQ(0x0114, Gamepad_describeVersion(device));
	EXPECT_EQ(0x00010030, Gamepad_describeAxis(device, 0));
	EXPECT_EQ(GAMEPAD_CODE_HAT | 0x00010039, Gamepad_describeAxis(device, 1));
	EXPECT_EQ(GAMEPAD_CODE_HAT | GAMEPAD_CODE_HAT_VERTICAL | 0x00010039, Gamepad_describeAxis(device, 2));
	EXPECT_EQ(0x00090001, Gamepad_describeButton(device, 0));
	EXPECT_EQ(0x00090002, Gamepad_describeButton(device, 1));
	EXPECT_EQ((int32_t) 0xff000021, Gamepad_describeButton(device, 2));
	EXPECT_GT(0, Gamepad_describeButton(device, 2)) << "a vendor page is negative, yet not unknown";
}
