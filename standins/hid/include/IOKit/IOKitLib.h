/* Stand-in: the IOKit registry operation the HID backend uses. */
#ifndef STANDIN_IOKIT_IOKITLIB_H
#define STANDIN_IOKIT_IOKITLIB_H

#include <stdint.h>
#include <mach/kern_return.h>
#include <IOKit/IOTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

kern_return_t IORegistryEntryGetRegistryEntryID(io_registry_entry_t entry, uint64_t * entryID);

#ifdef __cplusplus
}
#endif

#endif
