/* Stand-in: CoreFoundation numbers. CFNumberType is a distinct enum type, as under clang C++. */
#ifndef STANDIN_CFNUMBER_H
#define STANDIN_CFNUMBER_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Numbers cross this interface through untyped pointers, with a CFNumberType telling how the
   pointed-to storage is read or written. */
typedef const struct __CFNumber * CFNumberRef;

enum CFNumberType : CFIndex {
	kCFNumberSInt8Type = 1,
	kCFNumberSInt16Type = 2,
	kCFNumberSInt32Type = 3,
	kCFNumberSInt64Type = 4,
	kCFNumberFloat32Type = 5,
	kCFNumberFloat64Type = 6,
	kCFNumberCFIndexType = 14
};
typedef enum CFNumberType CFNumberType;

CFTypeID CFNumberGetTypeID(void);
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void * valuePtr);
/* theType must match the storage at valuePtr: kCFNumberSInt32Type writes four bytes, so an int64_t
   would be only half filled. */
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void * valuePtr);

#ifdef __cplusplus
}
#endif

#endif
