/* Stand-in: CoreFoundation dictionaries (creation only: the backend builds matching dictionaries). */
#ifndef STANDIN_CFDICTIONARY_H
#define STANDIN_CFDICTIONARY_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Dictionaries are built in one call from parallel key and value arrays, with one callback table
   for each side. The tables decide how entries are retained, released and compared, and the result
   belongs to the caller until CFRelease. */
typedef const struct __CFDictionary * CFDictionaryRef;

typedef const void * (* CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void * value);
typedef void (* CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void * value);
typedef CFStringRef (* CFDictionaryCopyDescriptionCallBack)(const void * value);
typedef Boolean (* CFDictionaryEqualCallBack)(const void * value1, const void * value2);
/* Keys that compare equal must give the same hash, or a lookup can miss them. */
typedef unsigned long (* CFDictionaryHashCallBack)(const void * value);

typedef struct {
	CFIndex version;
	CFDictionaryRetainCallBack retain;
	CFDictionaryReleaseCallBack release;
	CFDictionaryCopyDescriptionCallBack copyDescription;
	CFDictionaryEqualCallBack equal;
	CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;

typedef struct {
	CFIndex version;
	CFDictionaryRetainCallBack retain;
	CFDictionaryReleaseCallBack release;
	CFDictionaryCopyDescriptionCallBack copyDescription;
	CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;

/* With these two tables the dictionary retains its keys and values, so the caller still has to
   release its own references. */
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

/* keys[i] pairs with values[i], so both arrays need at least numValues entries. */
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void ** keys, const void ** values, CFIndex numValues,
	const CFDictionaryKeyCallBacks * keyCallBacks, const CFDictionaryValueCallBacks * valueCallBacks);

#ifdef __cplusplus
}
#endif

#endif
