/* Stand-in: the CoreFoundation string operations the HID backend uses. */
#ifndef STANDIN_CFSTRING_H
#define STANDIN_CFSTRING_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Strings are measured in UTF-16 units but extracted as bytes in a chosen encoding. */
typedef UInt32 CFStringEncoding;

enum CFStringBuiltInEncodings {
	kCFStringEncodingMacRoman = 0,
	kCFStringEncodingASCII = 0x0600,
	kCFStringEncodingUTF8 = 0x08000100
};

CFTypeID CFStringGetTypeID(void);
CFIndex CFStringGetLength(CFStringRef theString);
/* range counts UTF-16 units and maxBufLen bytes: the single unit U+20AC needs three bytes in
   UTF-8. */
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
	Boolean isExternalRepresentation, UInt8 * buffer, CFIndex maxBufLen, CFIndex * usedBufLen);

#ifdef __cplusplus
}
#endif

#endif
