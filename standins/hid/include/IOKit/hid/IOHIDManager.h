/* Stand-in: the HID manager operations the backend uses. */
#ifndef STANDIN_IOKIT_HID_IOHIDMANAGER_H
#define STANDIN_IOKIT_HID_IOHIDMANAGER_H

#include <IOKit/hid/IOHIDBase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A manager finds devices and announces their arrival and removal. After creation it is given
   matching criteria and callbacks, scheduled on a run loop and opened; callbacks come only while
   that loop runs in the scheduled mode. */
typedef struct __IOHIDManager * IOHIDManagerRef;

IOHIDManagerRef IOHIDManagerCreate(CFAllocatorRef allocator, IOOptionBits options);
IOReturn IOHIDManagerOpen(IOHIDManagerRef manager, IOOptionBits options);
IOReturn IOHIDManagerClose(IOHIDManagerRef manager, IOOptionBits options);
void IOHIDManagerScheduleWithRunLoop(IOHIDManagerRef manager, CFRunLoopRef runLoop, CFStringRef runLoopMode);
/* Takes the same run loop and mode as the scheduling call it undoes. */
void IOHIDManagerUnscheduleFromRunLoop(IOHIDManagerRef manager, CFRunLoopRef runLoop, CFStringRef runLoopMode);
/* A device qualifies when it fits at least one dictionary in the array. */
void IOHIDManagerSetDeviceMatchingMultiple(IOHIDManagerRef manager, CFArrayRef multiple);
void IOHIDManagerRegisterDeviceMatchingCallback(IOHIDManagerRef manager, IOHIDDeviceCallback callback, void * context);
void IOHIDManagerRegisterDeviceRemovalCallback(IOHIDManagerRef manager, IOHIDDeviceCallback callback, void * context);

#ifdef __cplusplus
}
#endif

#endif
