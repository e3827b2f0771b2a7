/* Stand-in: the IOKit base types the HID backend uses. */
#ifndef STANDIN_IOKIT_IOTYPES_H
#define STANDIN_IOKIT_IOTYPES_H

#include <CoreFoundation/CFBase.h>

typedef UInt32 IOOptionBits;

#endif
