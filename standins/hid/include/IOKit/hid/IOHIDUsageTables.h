/* Stand-in: the HID usages the backend matches on. */
#ifndef STANDIN_IOKIT_HID_IOHIDUSAGETABLES_H
#define STANDIN_IOKIT_HID_IOHIDUSAGETABLES_H

enum {
	kHIDPage_GenericDesktop = 0x01,
	kHIDPage_Button = 0x09
};

enum {
	kHIDUsage_GD_Joystick = 0x04,
	kHIDUsage_GD_GamePad = 0x05,
	kHIDUsage_GD_MultiAxisController = 0x08,
	kHIDUsage_GD_X = 0x30,
	kHIDUsage_GD_Hatswitch = 0x39
};

#endif
