/* Stand-in: the IOKit base types the HID backend uses. */
#ifndef STANDIN_IOKIT_IOTYPES_H
#define STANDIN_IOKIT_IOTYPES_H

#include <CoreFoundation/CFBase.h>
#include <mach/port.h>

typedef UInt32 IOOptionBits;

typedef mach_port_t io_object_t;
typedef io_object_t io_registry_entry_t;
typedef io_object_t io_service_t;

#define IO_OBJECT_NULL ((io_object_t) 0)

#endif
