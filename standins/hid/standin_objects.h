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

#include <deque>
#include <map>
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

/* What a device last reported for one element: the element's current value. */
struct StandinElementState {
	int64_t value;
	int64_t length;
	uint64_t timestamp;
};

/* Both the scripted device, which stands for its registry entry (service),
   and the device objects the managers make of it, one per matching
   notification, each with its own value registrations and value queue. */
struct __IOHIDDevice : StandinObject {
	int handle;
	/* The service a device object was made of (one reference held); null in the service. */
	__IOHIDDevice * service;
	/* In the service only. */
	io_service_t port;
	uint64_t entryID;
	std::vector<std::pair<std::string, CFTypeRef> > properties;
	std::vector<IOHIDElementRef> elements;
	bool failElementList;
	bool present;
	std::map<uint32_t, StandinElementState> current;
	/* The value last handed out by IOHIDDeviceGetValue per cookie (held until replaced). */
	std::map<uint32_t, IOHIDValueRef> gotValues;
	/* Device objects made of this service and still alive. */
	std::vector<__IOHIDDevice *> objects;
	/* Registrations left on device objects already gone. */
	int registrationsOfGoneObjects;
	/* In a device object: {callback, context} registrations, at most one per context, in order. */
	std::vector<std::pair<IOHIDValueCallback, void *> > valueCallbacks;
};

struct __IOHIDValue : StandinObject {
	IOHIDElementRef element;
	CFIndex integer;
	CFIndex length;
	uint64_t timestamp;
};

enum StandinReportKind { standinReportRemoval, standinReportValue };

/* A notification waiting in a manager's port or a device object's value
   queue until the manager's run loop runs in its mode. */
struct StandinPendingReport {
	StandinReportKind kind;
	IOHIDDeviceRef object; /* one reference held while pending */
	uint32_t cookie;
	int64_t value;
	int64_t length;
	uint64_t timestamp;
	uint64_t sequence;
};

struct __IOHIDManager : StandinObject {
	bool opened;
	bool closed;
	CFRunLoopRef runLoop;
	bool scheduled;
	std::string mode;
	bool matchingSet;
	CFArrayRef matching;
	IOHIDDeviceCallback matchingCallback;
	void * matchingContext;
	IOHIDDeviceCallback removalCallback;
	void * removalContext;
	/* One device object (and one reference) per matching notification made. */
	std::vector<IOHIDDeviceRef> matchedDevices;
	/* Services reported when the matching was set, to be reported again from
	   the start-up set at the next run (references held). */
	std::vector<IOHIDDeviceRef> startupRepeats;
	/* Removals and queued values of its device objects, in report order. */
	std::deque<StandinPendingReport> pending;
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
