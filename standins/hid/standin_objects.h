/*
 * Internal to the HID stand-in: the reference-counted objects behind the CF
 * and IOKit references, shared by the CF and the HID halves of the stand-in.
 * A released object is kept as a zombie until HidStandin_clearReport, so a
 * later use or release of it is counted instead of corrupting memory.
 */
#ifndef STANDIN_OBJECTS_H
#define STANDIN_OBJECTS_H

#include <IOKit/hid/IOHIDLib.h>
#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <utility>
#include <vector>

enum StandinTypeID : CFTypeID {
	standinStringType = 7,
	standinArrayType = 19,
	standinDictionaryType = 18,
	standinNumberType = 22,
	standinRunLoopType = 43,
	standinManagerType = 60,
	standinDeviceType = 61,
	standinElementType = 62,
	standinValueType = 63
};

struct StandinObject {
	CFTypeID typeID;
	long refCount;
	bool immortal;
	bool destroyed;
	virtual ~StandinObject() {}
};

struct __CFString : StandinObject {
	std::u16string units;
};

struct __CFNumber : StandinObject {
	int64_t integer;
	double real;
	bool isReal;
};

struct __CFArray : StandinObject {
	std::vector<const void *> values;
	bool retains;
};

struct __CFDictionary : StandinObject {
	std::vector<std::pair<const void *, const void *> > entries;
	bool retains;
};

struct __CFRunLoop : StandinObject {
};

struct __IOHIDElement : StandinObject {
	uint32_t type;
	uint32_t cookie;
	uint32_t usagePage;
	uint32_t usage;
	int64_t logicalMin;
	int64_t logicalMax;
	bool hasNullState;
};

struct __IOHIDDevice : StandinObject {
	int handle;
	std::vector<std::pair<std::string, CFTypeRef> > properties;
	std::vector<IOHIDElementRef> elements;
	bool failElementList;
	bool present;
	/* {callback, context} registrations, at most one per context, in order. */
	std::vector<std::pair<IOHIDValueCallback, void *> > valueCallbacks;
};

struct __IOHIDValue : StandinObject {
	IOHIDElementRef element;
	CFIndex integer;
	CFIndex length;
	uint64_t timestamp;
};

struct __IOHIDManager : StandinObject {
	bool opened;
	bool closed;
	CFRunLoopRef runLoop;
	bool scheduled;
	bool inDefaultMode;
	bool matchingSet;
	CFArrayRef matching;
	IOHIDDeviceCallback matchingCallback;
	void * matchingContext;
	IOHIDDeviceCallback removalCallback;
	void * removalContext;
	/* One entry (and one reference) per matching notification made. */
	std::vector<IOHIDDeviceRef> matchedDevices;
	/* Devices reported when the matching was set, to be reported again from
	   the start-up set at the next run (references held). */
	std::vector<IOHIDDeviceRef> startupRepeats;
};

/* Registers a new object with one reference (or none counted, when immortal). */
void standinRegister(StandinObject * object, CFTypeID typeID, bool immortal);

/* The live object behind a reference of the given type, or null (and a misuse counted). */
StandinObject * standinCheck(CFTypeRef reference, CFTypeID typeID, const char * operation);

/* Counts a misuse with its description. */
void standinMisuse(const std::string & problem);

/* Called when an object's last reference goes: releases what it holds. */
void standinDestroyHid(StandinObject * object);

/* A new CF string from UTF-8 text. */
CFStringRef standinCreateString(const char * utf8);

/* The string's content as UTF-8 ("?" for lone surrogates), for comparisons. */
std::string standinStringText(CFStringRef string);

/* Frees every zombie object. */
void standinFreeZombies(void);

/* Drops the HID half's state: devices, pending reports. */
void standinResetHid(void);

/* Forgets the managers still alive (leaked), before their objects are freed. */
void standinForgetManagers(void);

#endif
