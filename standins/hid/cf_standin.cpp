/*
 * Stand-in CoreFoundation: reference-counted numbers, strings, arrays and
 * dictionaries, per-thread run loops, and the report of objects leaked,
 * released too often or used after their release. Allocates with new only.
 */
#include "standin_objects.h"
#include "hid_standin.h"

#include <stdint.h>
#include <string.h>

#include <map>
#include <unordered_set>

const CFAllocatorRef kCFAllocatorDefault = NULL;
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, NULL, NULL, NULL, NULL};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, NULL, NULL, NULL, NULL, NULL};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, NULL, NULL, NULL, NULL};

/* The registries are never destroyed, so objects still alive at exit stay
   reachable (the leak report, not the leak checker, judges them). */
static std::vector<StandinObject *> & allObjects() {
	static std::vector<StandinObject *> & objects = *new std::vector<StandinObject *>();
	return objects;
}

/* Every object pointer ever handed out and not yet freed, to tell stand-in objects from stray pointers. */
static std::unordered_set<const void *> & knownObjects() {
	static std::unordered_set<const void *> & known = *new std::unordered_set<const void *>();
	return known;
}

static long overReleases = 0;
static long misuses = 0;
static std::string lastProblem;

/* Starts an object's life with the one reference its creator owns. */
void standinRegister(StandinObject * object, CFTypeID typeID, bool immortal) {
	object->typeID = typeID;
	object->refCount = 1;
	object->immortal = immortal;
	object->destroyed = false;
	allObjects().push_back(object);
	knownObjects().insert(object);
}

/* Counts a misuse and keeps its description for the failing test's message. */
void standinMisuse(const std::string & problem) {
	misuses++;
	lastProblem = problem;
}

/* A readable name for a type, for problem descriptions. */
static const char * typeName(CFTypeID typeID) {
	switch (typeID) {
		case standinStringType: return "CFString";
		case standinArrayType: return "CFArray";
		case standinDictionaryType: return "CFDictionary";
		case standinNumberType: return "CFNumber";
		case standinRunLoopType: return "CFRunLoop";
		case standinManagerType: return "IOHIDManager";
		case standinDeviceType: return "IOHIDDevice";
		case standinElementType: return "IOHIDElement";
		case standinValueType: return "IOHIDValue";
		default: return "object";
	}
}

/* Any live stand-in object behind a reference, or null with a misuse counted. */
static StandinObject * checkAny(CFTypeRef reference, const char * operation) {
	StandinObject * object;

	if (reference == NULL) {
		standinMisuse(std::string(operation) + " of NULL");
		return NULL;
	}
	if (knownObjects().count(reference) == 0) {
		standinMisuse(std::string(operation) + " of a pointer that is no CF object");
		return NULL;
	}
	object = (StandinObject *) reference;
	if (object->destroyed) {
		standinMisuse(std::string(operation) + " of a released " + typeName(object->typeID));
		return NULL;
	}
	return object;
}

/* Like checkAny, and the object must also be of the expected type. */
StandinObject * standinCheck(CFTypeRef reference, CFTypeID typeID, const char * operation) {
	StandinObject * object = checkAny(reference, operation);

	if (object != NULL && object->typeID != typeID) {
		standinMisuse(std::string(operation) + " of a " + typeName(object->typeID) + " in place of a " + typeName(typeID));
		return NULL;
	}
	return object;
}

/* Drops what a collection holds, then lets the HID half drop what its objects hold. */
static void destroyObject(StandinObject * object) {
	object->destroyed = true;
	if (object->typeID == standinArrayType) {
		__CFArray * array = (__CFArray *) object;
		std::vector<const void *> values;

		values.swap(array->values);
		if (array->retains) {
			for (const void * value : values) {
				CFRelease(value);
			}
		}
	} else if (object->typeID == standinDictionaryType) {
		__CFDictionary * dictionary = (__CFDictionary *) object;
		std::vector<std::pair<const void *, const void *> > entries;

		entries.swap(dictionary->entries);
		if (dictionary->retains) {
			for (const auto & entry : entries) {
				CFRelease(entry.first);
				CFRelease(entry.second);
			}
		}
	} else {
		standinDestroyHid(object);
	}
}

/* The object's type; a null or released object is a misuse (the real one would crash). */
CFTypeID CFGetTypeID(CFTypeRef cf) {
	StandinObject * object = checkAny(cf, "CFGetTypeID");

	return object == NULL ? 0 : object->typeID;
}

/* Takes one more reference. */
CFTypeRef CFRetain(CFTypeRef cf) {
	StandinObject * object = checkAny(cf, "CFRetain");

	if (object != NULL && !object->immortal) {
		object->refCount++;
	}
	return cf;
}

/* Drops one reference; a release past the last one is counted, never freed twice. */
void CFRelease(CFTypeRef cf) {
	StandinObject * object;

	if (cf != NULL && knownObjects().count(cf) != 0 && ((StandinObject *) cf)->destroyed) {
		overReleases++;
		lastProblem = std::string("CFRelease of a ") + typeName(((StandinObject *) cf)->typeID) + " already released";
		return;
	}
	object = checkAny(cf, "CFRelease");
	if (object == NULL || object->immortal) {
		return;
	}
	if (--object->refCount == 0) {
		destroyObject(object);
	}
}

/* One immortal string per literal text, as constant strings are never freed. */
CFStringRef __CFStringMakeConstantString(const char * cStr) {
	static std::map<std::string, CFStringRef> & constants = *new std::map<std::string, CFStringRef>();
	auto found = constants.find(cStr);

	if (found != constants.end()) {
		return found->second;
	}
	__CFString * string = (__CFString *) standinCreateString(cStr);
	string->immortal = true;
	constants[cStr] = string;
	return string;
}

/* Decodes UTF-8 into UTF-16 units; malformed bytes become U+FFFD. */
static std::u16string decodeUtf8(const char * text) {
	std::u16string units;
	const unsigned char * bytes = (const unsigned char *) text;
	size_t length = strlen(text);
	size_t index = 0;

	while (index < length) {
		uint32_t codePoint = bytes[index];
		size_t extra = codePoint < 0x80 ? 0 : codePoint >= 0xF0 ? 3 : codePoint >= 0xE0 ? 2 : codePoint >= 0xC0 ? 1 : 0;

		if (codePoint >= 0x80 && extra == 0) {
			codePoint = 0xFFFD;
		} else if (extra > 0) {
			codePoint &= 0x3F >> extra;
			for (size_t part = 1; part <= extra; part++) {
				if (index + part >= length || (bytes[index + part] & 0xC0) != 0x80) {
					codePoint = 0xFFFD;
					extra = part - 1;
					break;
				}
				codePoint = (codePoint << 6) | (bytes[index + part] & 0x3F);
			}
		}
		index += extra + 1;
		if (codePoint >= 0x10000) {
			codePoint -= 0x10000;
			units.push_back((char16_t) (0xD800 + (codePoint >> 10)));
			units.push_back((char16_t) (0xDC00 + (codePoint & 0x3FF)));
		} else {
			units.push_back((char16_t) codePoint);
		}
	}
	return units;
}

/* A new string with one reference, from UTF-8 text. */
CFStringRef standinCreateString(const char * utf8) {
	__CFString * string = new __CFString();

	string->units = decodeUtf8(utf8);
	standinRegister(string, standinStringType, false);
	return string;
}

/* The type of strings. */
CFTypeID CFStringGetTypeID(void) {
	return standinStringType;
}

/* Length in UTF-16 units. */
CFIndex CFStringGetLength(CFStringRef theString) {
	__CFString * string = (__CFString *) standinCheck(theString, standinStringType, "CFStringGetLength");

	return string == NULL ? 0 : (CFIndex) string->units.size();
}

/* Appends the UTF-8 form of one code point. */
static void encodeUtf8(uint32_t codePoint, std::string & out) {
	if (codePoint < 0x80) {
		out += (char) codePoint;
	} else if (codePoint < 0x800) {
		out += (char) (0xC0 | (codePoint >> 6));
		out += (char) (0x80 | (codePoint & 0x3F));
	} else if (codePoint < 0x10000) {
		out += (char) (0xE0 | (codePoint >> 12));
		out += (char) (0x80 | ((codePoint >> 6) & 0x3F));
		out += (char) (0x80 | (codePoint & 0x3F));
	} else {
		out += (char) (0xF0 | (codePoint >> 18));
		out += (char) (0x80 | ((codePoint >> 12) & 0x3F));
		out += (char) (0x80 | ((codePoint >> 6) & 0x3F));
		out += (char) (0x80 | (codePoint & 0x3F));
	}
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
	Boolean isExternalRepresentation, UInt8 * buffer, CFIndex maxBufLen, CFIndex * usedBufLen) {
	__CFString * string = (__CFString *) standinCheck(theString, standinStringType, "CFStringGetBytes");
	std::string out;
	CFIndex converted = 0;
	CFIndex index;
	CFIndex end;

	if (usedBufLen != NULL) {
		*usedBufLen = 0;
	}
	if (string == NULL) {
		return 0;
	}
	if (range.location < 0 || range.length < 0 || range.location + range.length > (CFIndex) string->units.size()) {
		standinMisuse("CFStringGetBytes with a range outside the string");
		return 0;
	}
	if (encoding != kCFStringEncodingUTF8) {
		standinMisuse("CFStringGetBytes with an encoding the stand-in does not convert");
		return 0;
	}
	if (isExternalRepresentation) {
		out = "\xEF\xBB\xBF";
		if (buffer != NULL && maxBufLen < 3) {
			return 0;
		}
	}
	index = range.location;
	end = range.location + range.length;
	while (index < end) {
		char16_t unit = string->units[index];
		std::string bytes;
		CFIndex units = 1;

		if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < end && string->units[index + 1] >= 0xDC00 && string->units[index + 1] < 0xE000) {
			encodeUtf8(0x10000 + (((uint32_t) unit - 0xD800) << 10) + ((uint32_t) string->units[index + 1] - 0xDC00), bytes);
			units = 2;
		} else if (unit >= 0xD800 && unit < 0xE000) {
			if (lossByte == 0) {
				break;
			}
			bytes = (char) lossByte;
		} else {
			encodeUtf8(unit, bytes);
		}
		if (buffer != NULL && (CFIndex) (out.size() + bytes.size()) > maxBufLen) {
			break;
		}
		out += bytes;
		converted += units;
		index += units;
	}
	if (buffer != NULL) {
		memcpy(buffer, out.data(), out.size());
	}
	if (usedBufLen != NULL) {
		*usedBufLen = (CFIndex) out.size();
	}
	return converted;
}

/* The string as UTF-8, for the stand-in's own comparisons. */
std::string standinStringText(CFStringRef theString) {
	CFIndex length = CFStringGetLength(theString);
	CFIndex needed = 0;
	std::string text;

	CFStringGetBytes(theString, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', 0, NULL, 0, &needed);
	text.resize((size_t) needed);
	CFStringGetBytes(theString, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', 0, (UInt8 *) &text[0], needed, &needed);
	return text;
}

/* The type of numbers. */
CFTypeID CFNumberGetTypeID(void) {
	return standinNumberType;
}

/* A number clamped into [lowest, highest], as CF converts one that does not fit. */
static int64_t clampInteger(int64_t integer, int64_t lowest, int64_t highest) {
	return integer < lowest ? lowest : integer > highest ? highest : integer;
}

/* A real clamped into [lowest, highest] and truncated; NaN gives 0. */
static int64_t clampReal(double real, int64_t lowest, int64_t highest) {
	if (real != real) {
		return 0;
	}
	if (real <= (double) lowest) {
		return lowest;
	}
	if (real >= (double) highest) {
		return highest;
	}
	return (int64_t) real;
}

/* A new number with one reference, read in the given representation. */
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void * valuePtr) {
	__CFNumber * number;

	(void) allocator;
	if (valuePtr == NULL) {
		standinMisuse("CFNumberCreate without a value");
		return NULL;
	}
	number = new __CFNumber();
	number->isReal = false;
	number->real = 0;
	switch (theType) {
		case kCFNumberSInt8Type: number->integer = *(const int8_t *) valuePtr; break;
		case kCFNumberSInt16Type: number->integer = *(const int16_t *) valuePtr; break;
		case kCFNumberSInt32Type: number->integer = *(const int32_t *) valuePtr; break;
		case kCFNumberSInt64Type: number->integer = *(const int64_t *) valuePtr; break;
		case kCFNumberCFIndexType: number->integer = *(const CFIndex *) valuePtr; break;
		case kCFNumberFloat32Type: number->isReal = true; number->real = *(const float *) valuePtr; break;
		case kCFNumberFloat64Type: number->isReal = true; number->real = *(const double *) valuePtr; break;
		default:
			delete number;
			standinMisuse("CFNumberCreate with a number type the stand-in does not know");
			return NULL;
	}
	if (number->isReal) {
		number->integer = clampReal(number->real, INT64_MIN, INT64_MAX);
	} else {
		number->real = (double) number->integer;
	}
	standinRegister(number, standinNumberType, false);
	return number;
}

/* Stores an integer of a type with this range; true only when it fits exactly. */
static Boolean storeInteger(const __CFNumber * number, int64_t lowest, int64_t highest, int64_t * stored) {
	if (number->isReal) {
		*stored = clampReal(number->real, lowest, highest);
		return (double) *stored == number->real;
	}
	*stored = clampInteger(number->integer, lowest, highest);
	return *stored == number->integer;
}

/* The value in the asked type. Like CF, a number that does not fit is
   clamped to the type's range (and false is returned), never truncated. */
Boolean CFNumberGetValue(CFNumberRef theNumber, CFNumberType theType, void * valuePtr) {
	__CFNumber * number = (__CFNumber *) standinCheck(theNumber, standinNumberType, "CFNumberGetValue");
	int64_t stored = 0;
	Boolean exact;

	if (number == NULL || valuePtr == NULL) {
		return 0;
	}
	switch (theType) {
		case kCFNumberSInt8Type:
			exact = storeInteger(number, INT8_MIN, INT8_MAX, &stored);
			*(int8_t *) valuePtr = (int8_t) stored;
			return exact;
		case kCFNumberSInt16Type:
			exact = storeInteger(number, INT16_MIN, INT16_MAX, &stored);
			*(int16_t *) valuePtr = (int16_t) stored;
			return exact;
		case kCFNumberSInt32Type:
			exact = storeInteger(number, INT32_MIN, INT32_MAX, &stored);
			*(int32_t *) valuePtr = (int32_t) stored;
			return exact;
		case kCFNumberSInt64Type:
		case kCFNumberCFIndexType:
			exact = storeInteger(number, INT64_MIN, INT64_MAX, &stored);
			*(int64_t *) valuePtr = stored;
			return exact;
		case kCFNumberFloat32Type:
			*(float *) valuePtr = number->isReal ? (float) number->real : (float) number->integer;
			return 1;
		case kCFNumberFloat64Type:
			*(double *) valuePtr = number->isReal ? number->real : (double) number->integer;
			return 1;
		default:
			standinMisuse("CFNumberGetValue with a number type the stand-in does not know");
			return 0;
	}
}

/* A new array with one reference; with the CF type callbacks it retains its values. */
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void ** values, CFIndex numValues, const CFArrayCallBacks * callBacks) {
	__CFArray * array;

	(void) allocator;
	if (numValues < 0 || (numValues > 0 && values == NULL)) {
		standinMisuse("CFArrayCreate without values");
		return NULL;
	}
	array = new __CFArray();
	array->retains = callBacks == &kCFTypeArrayCallBacks;
	for (CFIndex index = 0; index < numValues; index++) {
		if (array->retains) {
			CFRetain(values[index]);
		}
		array->values.push_back(values[index]);
	}
	standinRegister(array, standinArrayType, false);
	return array;
}

/* Number of values. */
CFIndex CFArrayGetCount(CFArrayRef theArray) {
	__CFArray * array = (__CFArray *) standinCheck(theArray, standinArrayType, "CFArrayGetCount");

	return array == NULL ? 0 : (CFIndex) array->values.size();
}

/* A borrowed value; an index past the end is a misuse. */
const void * CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
	__CFArray * array = (__CFArray *) standinCheck(theArray, standinArrayType, "CFArrayGetValueAtIndex");

	if (array == NULL) {
		return NULL;
	}
	if (idx < 0 || idx >= (CFIndex) array->values.size()) {
		standinMisuse("CFArrayGetValueAtIndex past the end");
		return NULL;
	}
	return array->values[(size_t) idx];
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void ** keys, const void ** values, CFIndex numValues,
	const CFDictionaryKeyCallBacks * keyCallBacks, const CFDictionaryValueCallBacks * valueCallBacks) {
	__CFDictionary * dictionary;

	(void) allocator;
	if (numValues < 0 || (numValues > 0 && (keys == NULL || values == NULL))) {
		standinMisuse("CFDictionaryCreate without keys or values");
		return NULL;
	}
	if ((keyCallBacks == &kCFTypeDictionaryKeyCallBacks) != (valueCallBacks == &kCFTypeDictionaryValueCallBacks)) {
		standinMisuse("CFDictionaryCreate with mixed callbacks, which the stand-in does not model");
		return NULL;
	}
	dictionary = new __CFDictionary();
	dictionary->retains = keyCallBacks == &kCFTypeDictionaryKeyCallBacks;
	for (CFIndex index = 0; index < numValues; index++) {
		if (dictionary->retains) {
			CFRetain(keys[index]);
			CFRetain(values[index]);
		}
		dictionary->entries.push_back(std::make_pair(keys[index], values[index]));
	}
	standinRegister(dictionary, standinDictionaryType, false);
	return dictionary;
}

const CFRunLoopMode kCFRunLoopDefaultMode = __CFStringMakeConstantString("kCFRunLoopDefaultMode");

/* The calling thread's run loop, made on first use and never freed. */
CFRunLoopRef CFRunLoopGetCurrent(void) {
	static thread_local __CFRunLoop * runLoop = NULL;

	if (runLoop == NULL) {
		runLoop = new __CFRunLoop();
		standinRegister(runLoop, standinRunLoopType, true);
	}
	return runLoop;
}

/* Frees the released objects kept so far to catch late uses. */
void standinFreeZombies(void) {
	std::vector<StandinObject *> kept;

	for (StandinObject * object : allObjects()) {
		if (object->destroyed || object->immortal) {
			if (object->destroyed) {
				knownObjects().erase(object);
				delete object;
				continue;
			}
		}
		kept.push_back(object);
	}
	allObjects().swap(kept);
}

/* See hid_standin.h. */
void HidStandin_reset(void) {
	standinResetHid();
}

/* See hid_standin.h. */
void HidStandin_clearReport(void) {
	/* Leaked objects are forgotten too. */
	standinForgetManagers();
	for (StandinObject * object : allObjects()) {
		if (!object->immortal && !object->destroyed) {
			object->destroyed = true;
		}
	}
	standinFreeZombies();
	overReleases = 0;
	misuses = 0;
	lastProblem.clear();
}

/* See hid_standin.h. */
HidStandin_report HidStandin_getReport(void) {
	HidStandin_report report;

	report.liveObjects = 0;
	for (StandinObject * object : allObjects()) {
		if (!object->immortal && !object->destroyed) {
			report.liveObjects++;
		}
	}
	report.overReleases = overReleases;
	report.misuses = misuses;
	return report;
}

/* See hid_standin.h. */
const char * HidStandin_lastProblem(void) {
	return lastProblem.c_str();
}
