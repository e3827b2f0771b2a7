/* Stand-in: the HID value operations the backend uses. */
#ifndef STANDIN_IOKIT_HID_IOHIDVALUE_H
#define STANDIN_IOKIT_HID_IOHIDVALUE_H

#include <IOKit/hid/IOHIDBase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A value leads back to its element and carries its size in bytes, its integer reading and a time
   in mach units, not nanoseconds. */
IOHIDElementRef IOHIDValueGetElement(IOHIDValueRef value);
CFIndex IOHIDValueGetLength(IOHIDValueRef value);
CFIndex IOHIDValueGetIntegerValue(IOHIDValueRef value);
uint64_t IOHIDValueGetTimeStamp(IOHIDValueRef value);

#ifdef __cplusplus
}
#endif

#endif
