/* Stand-in: HID property keys (string literals, used through CFSTR), element cookies and types, options. */
#ifndef STANDIN_IOKIT_HID_IOHIDKEYS_H
#define STANDIN_IOKIT_HID_IOHIDKEYS_H

#include <stdint.h>

/* These must stay string literals: CFSTR pastes its argument between two empty literals, so a
   pointer variable would not compile there. */
#define kIOHIDVendorIDKey "VendorID"
#define kIOHIDProductIDKey "ProductID"
#define kIOHIDProductKey "Product"
#define kIOHIDDeviceUsagePageKey "DeviceUsagePage"
#define kIOHIDDeviceUsageKey "DeviceUsage"
#define kIOHIDDeviceUsagePairsKey "DeviceUsagePairs"

typedef uint32_t IOHIDElementCookie;

/* Input kinds are 1 to 5, while output, feature and collection start at 129, so a range check can
   tell input elements from the rest. */
enum IOHIDElementType {
	kIOHIDElementTypeInput_Misc = 1,
	kIOHIDElementTypeInput_Button = 2,
	kIOHIDElementTypeInput_Axis = 3,
	kIOHIDElementTypeInput_ScanCodes = 4,
	kIOHIDElementTypeInput_NULL = 5,
	kIOHIDElementTypeOutput = 129,
	kIOHIDElementTypeFeature = 257,
	kIOHIDElementTypeCollection = 513
};
typedef enum IOHIDElementType IOHIDElementType;

typedef uint32_t IOHIDOptionsType;

enum {
	kIOHIDOptionsTypeNone = 0x00,
	kIOHIDOptionsTypeSeizeDevice = 0x01
};

#endif
