/* Stand-in: CoreFoundation arrays. */
#ifndef STANDIN_CFARRAY_H
#define STANDIN_CFARRAY_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Arrays here are fixed at creation and hold untyped pointers; the callback table decides whether
   the elements are retained, released, described or compared. */
typedef const struct __CFArray * CFArrayRef;

typedef const void * (* CFArrayRetainCallBack)(CFAllocatorRef allocator, const void * value);
typedef void (* CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void * value);
typedef CFStringRef (* CFArrayCopyDescriptionCallBack)(const void * value);
typedef Boolean (* CFArrayEqualCallBack)(const void * value1, const void * value2);

typedef struct {
	CFIndex version;
	CFArrayRetainCallBack retain;
	CFArrayReleaseCallBack release;
	CFArrayCopyDescriptionCallBack copyDescription;
	CFArrayEqualCallBack equal;
} CFArrayCallBacks;

extern const CFArrayCallBacks kCFTypeArrayCallBacks;

/* The caller owns the returned array and gives it up with CFRelease. */
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void ** values, CFIndex numValues, const CFArrayCallBacks * callBacks);
CFIndex CFArrayGetCount(CFArrayRef theArray);
/* The element stays owned by the array, so retain it before keeping it past the array's release. */
const void * CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);

#ifdef __cplusplus
}
#endif

#endif
