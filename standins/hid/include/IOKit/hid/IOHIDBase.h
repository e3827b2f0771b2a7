/* Stand-in: HID object references and callback types. */
#ifndef STANDIN_IOKIT_HID_IOHIDBASE_H
#define STANDIN_IOKIT_HID_IOHIDBASE_H

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOReturn.h>
#include <IOKit/IOTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles keep devices, elements and values apart at compile time, and the callback types
   fix how events reach the client. Each callback gets back the context pointer given at
   registration, which must stay valid while the callback can run. */
typedef struct __IOHIDDevice * IOHIDDeviceRef;
typedef struct __IOHIDElement * IOHIDElementRef;
typedef struct __IOHIDValue * IOHIDValueRef;

typedef void (* IOHIDCallback)(void * context, IOReturn result, void * sender);
typedef void (* IOHIDDeviceCallback)(void * context, IOReturn result, void * sender, IOHIDDeviceRef device);
typedef void (* IOHIDValueCallback)(void * context, IOReturn result, void * sender, IOHIDValueRef value);

#ifdef __cplusplus
}
#endif

#endif
