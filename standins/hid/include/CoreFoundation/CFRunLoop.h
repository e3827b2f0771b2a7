/* Stand-in: the run loop of the current thread and its default mode. */
#ifndef STANDIN_CFRUNLOOP_H
#define STANDIN_CFRUNLOOP_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFRunLoop * CFRunLoopRef;
typedef CFStringRef CFRunLoopMode;

extern const CFRunLoopMode kCFRunLoopDefaultMode;

CFRunLoopRef CFRunLoopGetCurrent(void);

#ifdef __cplusplus
}
#endif

#endif
