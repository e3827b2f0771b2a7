/* Stand-in: the time interval type of the run loop. */
#ifndef STANDIN_CFDATE_H
#define STANDIN_CFDATE_H

#include <CoreFoundation/CFBase.h>

typedef double CFTimeInterval;

#endif
