/* Stand-in: the run loop of the current thread, its default mode, and
   running it in one mode. */
#ifndef STANDIN_CFRUNLOOP_H
#define STANDIN_CFRUNLOOP_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDate.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFRunLoop * CFRunLoopRef;
typedef CFStringRef CFRunLoopMode;

/* What a run in one mode ended with (CF_ENUM: an enum type over SInt32). */
enum CFRunLoopRunResult : SInt32 {
	kCFRunLoopRunFinished = 1,
	kCFRunLoopRunStopped = 2,
	kCFRunLoopRunTimedOut = 3,
	kCFRunLoopRunHandledSource = 4
};
typedef enum CFRunLoopRunResult CFRunLoopRunResult;

extern const CFRunLoopMode kCFRunLoopDefaultMode;

CFRunLoopRef CFRunLoopGetCurrent(void);
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);

#ifdef __cplusplus
}
#endif

#endif
