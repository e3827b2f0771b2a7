/* Stand-in: the HID device operations the backend uses. */
#ifndef STANDIN_IOKIT_HID_IOHIDDEVICE_H
#define STANDIN_IOKIT_HID_IOHIDDEVICE_H

#include <IOKit/IOKitLib.h>
#include <IOKit/hid/IOHIDBase.h>

#ifdef __cplusplus
extern "C" {
#endif

CFTypeRef IOHIDDeviceGetProperty(IOHIDDeviceRef device, CFStringRef key);
/* By the Core Foundation naming rule the caller owns the returned array and must release it. The
   result can be null, so it needs a check first. */
CFArrayRef IOHIDDeviceCopyMatchingElements(IOHIDDeviceRef device, CFDictionaryRef matching, IOOptionBits options);
void IOHIDDeviceRegisterInputValueCallback(IOHIDDeviceRef device, IOHIDValueCallback callback, void * context);
io_service_t IOHIDDeviceGetService(IOHIDDeviceRef device);
/* The caller does not own the value stored in pValue and must not release it. */
IOReturn IOHIDDeviceGetValue(IOHIDDeviceRef device, IOHIDElementRef element, IOHIDValueRef * pValue);

#ifdef __cplusplus
}
#endif

#endif
