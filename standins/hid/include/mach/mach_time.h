/* Stand-in: the mach time base (numerator and denominator from absolute time units to nanoseconds). */
#ifndef STANDIN_MACH_MACH_TIME_H
#define STANDIN_MACH_MACH_TIME_H

#include <stdint.h>
#include <mach/kern_return.h>

#ifdef __cplusplus
extern "C" {
#endif

struct mach_timebase_info {
	uint32_t numer;
	uint32_t denom;
};

typedef struct mach_timebase_info * mach_timebase_info_t;
typedef struct mach_timebase_info mach_timebase_info_data_t;

kern_return_t mach_timebase_info(mach_timebase_info_t info);

#ifdef __cplusplus
}
#endif

#endif
