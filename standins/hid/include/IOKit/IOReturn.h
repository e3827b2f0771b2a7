/* Stand-in: IOKit result codes. */
#ifndef STANDIN_IOKIT_IORETURN_H
#define STANDIN_IOKIT_IORETURN_H

#include <mach/kern_return.h>

/* Results share the mach result type: zero is success, other values are failures. */
typedef kern_return_t IOReturn;

#define kIOReturnSuccess KERN_SUCCESS
/* The cast is needed because the constant exceeds the range of a signed int. */
#define kIOReturnError ((IOReturn) 0xe00002bc)

#endif
