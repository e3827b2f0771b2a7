/* Stand-in: the base types of CoreFoundation that the HID backend uses. */
#ifndef STANDIN_CFBASE_H
#define STANDIN_CFBASE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Boolean;
typedef unsigned char UInt8;
typedef signed int SInt32;
typedef unsigned int UInt32;
typedef signed long CFIndex;
typedef unsigned long CFTypeID;
typedef const void * CFTypeRef;
typedef const struct __CFString * CFStringRef;
typedef const struct __CFAllocator * CFAllocatorRef;

typedef struct {
	CFIndex location;
	CFIndex length;
} CFRange;

/* Built for an Apple target, the forms of a Mac build: CFRangeMake is always
 * inlined and CFSTR makes a constant string object in the image (which
 * references ___CFConstantStringClassReference), so the objects match. */
#if defined(__APPLE__)
#define STANDIN_CF_INLINE static __inline__ __attribute__((always_inline))
#else
#define STANDIN_CF_INLINE static inline
#endif

STANDIN_CF_INLINE CFRange CFRangeMake(CFIndex loc, CFIndex len) {
	CFRange range;
	range.location = loc;
	range.length = len;
	return range;
}

extern const CFAllocatorRef kCFAllocatorDefault;

CFTypeID CFGetTypeID(CFTypeRef cf);
CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);

/* Constant strings. The host build uses the form CFSTR takes where the
 * compiler makes no constant string objects: a call at run time. */
CFStringRef __CFStringMakeConstantString(const char * cStr);
#if defined(__APPLE__)
#define CFSTR(cStr) ((CFStringRef) __builtin___CFStringMakeConstantString("" cStr ""))
#else
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")
#endif

#ifdef __cplusplus
}
#endif

#endif
