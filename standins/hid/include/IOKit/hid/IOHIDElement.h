/* Stand-in: the HID element operations the backend uses. */
#ifndef STANDIN_IOKIT_HID_IOHIDELEMENT_H
#define STANDIN_IOKIT_HID_IOHIDELEMENT_H

#include <IOKit/hid/IOHIDBase.h>
#include <IOKit/hid/IOHIDKeys.h>

#ifdef __cplusplus
extern "C" {
#endif

/* These getters describe an element: its kind, the cookie that identifies it within its device,
   its usage and its value range. */
IOHIDElementType IOHIDElementGetType(IOHIDElementRef element);
IOHIDElementCookie IOHIDElementGetCookie(IOHIDElementRef element);
uint32_t IOHIDElementGetUsagePage(IOHIDElementRef element);
uint32_t IOHIDElementGetUsage(IOHIDElementRef element);
/* Both limits are inclusive: a hat with limits 0 and 7 has eight positions. */
CFIndex IOHIDElementGetLogicalMin(IOHIDElementRef element);
CFIndex IOHIDElementGetLogicalMax(IOHIDElementRef element);
Boolean IOHIDElementHasNullState(IOHIDElementRef element);

#ifdef __cplusplus
}
#endif

#endif
