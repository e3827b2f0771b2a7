/*
 * Stand-in IOKit HID system and mach time base: scripted devices with
 * properties and elements, HID managers that match them against their
 * matching dictionaries, and a run loop that delivers arrivals, removals and
 * values only when somebody runs it, and then only to managers scheduled on
 * it in the mode it runs in. As IOKit does, a manager makes a new device
 * object for every matching notification, and each device object feeds its
 * value callbacks from a queue of VALUE_QUEUE_DEPTH entries that drops the
 * newest value when full, while the device's current value of every
 * element (IOHIDDeviceGetValue) is always the newest. Allocates with new only.
 */
#include "standin_objects.h"
#include "hid_standin.h"

#include <mach/mach_time.h>

#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <map>
#include <sstream>

/* IOHIDDevice's input value queue holds this many values. */
#define VALUE_QUEUE_DEPTH 20

/* Devices the script created and still holds one reference on, by handle. */
static std::map<int, IOHIDDeviceRef> scriptedDevices;
/* Plugged-in devices in the order they arrived (references held by scriptedDevices). */
static std::vector<IOHIDDeviceRef> presentDevices;
/* The registry entry ID behind each service port handed out. */
static std::map<io_service_t, uint64_t> registryEntries;
static std::vector<IOHIDManagerRef> managers;
static int nextHandle = 1;
static uint64_t nextSequence = 0;
static mach_timebase_info_data_t timebase = {1, 1};
static bool failManagerCreate = false;

/* Drops the reports waiting in a manager, with the references they hold. */
static void dropPending(__IOHIDManager * manager) {
	std::deque<StandinPendingReport> pending;

	pending.swap(manager->pending);
	for (const StandinPendingReport & report : pending) {
		CFRelease(report.object);
	}
}

/* Drops what a HID object holds when its last reference goes. */
void standinDestroyHid(StandinObject * object) {
	if (object->typeID == standinDeviceType) {
		__IOHIDDevice * device = (__IOHIDDevice *) object;
		std::vector<std::pair<std::string, CFTypeRef> > properties;
		std::vector<IOHIDElementRef> elements;
		std::map<uint32_t, IOHIDValueRef> gotValues;

		if (device->service != NULL) {
			__IOHIDDevice * service = device->service;

			service->objects.erase(std::remove(service->objects.begin(), service->objects.end(), device), service->objects.end());
			service->registrationsOfGoneObjects += (int) device->valueCallbacks.size();
			device->service = NULL;
			CFRelease(service);
			return;
		}
		properties.swap(device->properties);
		elements.swap(device->elements);
		gotValues.swap(device->gotValues);
		for (const auto & got : gotValues) {
			CFRelease(got.second);
		}
		for (const auto & property : properties) {
			CFRelease(property.second);
		}
		for (IOHIDElementRef element : elements) {
			CFRelease(element);
		}
	} else if (object->typeID == standinManagerType) {
		__IOHIDManager * manager = (__IOHIDManager *) object;
		std::vector<IOHIDDeviceRef> matched;

		managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
		dropPending(manager);
		matched.swap(manager->matchedDevices);
		matched.insert(matched.end(), manager->startupRepeats.begin(), manager->startupRepeats.end());
		manager->startupRepeats.clear();
		for (IOHIDDeviceRef device : matched) {
			CFRelease(device);
		}
		if (manager->matching != NULL) {
			CFRelease(manager->matching);
			manager->matching = NULL;
		}
	} else if (object->typeID == standinValueType) {
		CFRelease(((__IOHIDValue *) object)->element);
	}
}

/* Forgets leaked managers before their memory is freed with the report. */
void standinForgetManagers(void) {
	managers.clear();
}

/* Drops every device and pending report the script still holds. */
void standinResetHid(void) {
	std::map<int, IOHIDDeviceRef> devices;
	std::vector<IOHIDManagerRef> alive = managers;

	for (IOHIDManagerRef manager : alive) {
		dropPending(manager);
	}
	presentDevices.clear();
	devices.swap(scriptedDevices);
	for (const auto & entry : devices) {
		entry.second->present = false;
		CFRelease(entry.second);
	}
	failManagerCreate = false;
}

/* The scripted device behind a handle, or null with a misuse counted. */
static __IOHIDDevice * scripted(int handle, const char * operation) {
	auto found = scriptedDevices.find(handle);

	if (found == scriptedDevices.end()) {
		standinMisuse(std::string(operation) + " of an unknown or removed device handle");
		return NULL;
	}
	return found->second;
}

/* The service a device object stands for (a service stands for itself). */
static __IOHIDDevice * serviceOf(IOHIDDeviceRef device) {
	return device->service != NULL ? device->service : device;
}

static void reportMatchingAtOnce(__IOHIDManager * manager);

/* ---- IOKit HID ---- */

IOHIDManagerRef IOHIDManagerCreate(CFAllocatorRef allocator, IOOptionBits options) {
	__IOHIDManager * manager;

	(void) allocator;
	(void) options;
	if (failManagerCreate) {
		return NULL;
	}
	manager = new __IOHIDManager();
	manager->opened = false;
	manager->closed = false;
	manager->runLoop = NULL;
	manager->scheduled = false;
	manager->matchingSet = false;
	manager->matching = NULL;
	manager->matchingCallback = NULL;
	manager->matchingContext = NULL;
	manager->removalCallback = NULL;
	manager->removalContext = NULL;
	standinRegister(manager, standinManagerType, false);
	managers.push_back(manager);
	return manager;
}

/* Opens the manager; always succeeds. */
IOReturn IOHIDManagerOpen(IOHIDManagerRef manager, IOOptionBits options) {
	(void) options;
	if (standinCheck(manager, standinManagerType, "IOHIDManagerOpen") == NULL) {
		return kIOReturnError;
	}
	manager->opened = true;
	manager->closed = false;
	return kIOReturnSuccess;
}

/* Closes the manager: it reports nothing more. */
IOReturn IOHIDManagerClose(IOHIDManagerRef manager, IOOptionBits options) {
	(void) options;
	if (standinCheck(manager, standinManagerType, "IOHIDManagerClose") == NULL) {
		return kIOReturnError;
	}
	manager->closed = true;
	return kIOReturnSuccess;
}

/* Makes the manager report on that run loop; only the default mode is ever run. */
/* Makes the manager report on that run loop, in that mode only. A manager
   is scheduled once: scheduling it again (say in a second mode) is a misuse. */
void IOHIDManagerScheduleWithRunLoop(IOHIDManagerRef manager, CFRunLoopRef runLoop, CFStringRef runLoopMode) {
	if (standinCheck(manager, standinManagerType, "IOHIDManagerScheduleWithRunLoop") == NULL
		|| standinCheck(runLoop, standinRunLoopType, "IOHIDManagerScheduleWithRunLoop") == NULL
		|| standinCheck(runLoopMode, standinStringType, "IOHIDManagerScheduleWithRunLoop") == NULL) {
		return;
	}
	if (manager->scheduled) {
		standinMisuse("IOHIDManagerScheduleWithRunLoop of a manager already scheduled");
		return;
	}
	manager->runLoop = runLoop;
	manager->scheduled = true;
	manager->mode = standinStringText(runLoopMode);
}

/* Stops the manager reporting on that run loop; the run loop and mode must be those it was scheduled with. */
void IOHIDManagerUnscheduleFromRunLoop(IOHIDManagerRef manager, CFRunLoopRef runLoop, CFStringRef runLoopMode) {
	if (standinCheck(manager, standinManagerType, "IOHIDManagerUnscheduleFromRunLoop") == NULL
		|| standinCheck(runLoopMode, standinStringType, "IOHIDManagerUnscheduleFromRunLoop") == NULL) {
		return;
	}
	if (manager->scheduled && manager->runLoop == runLoop && manager->mode == standinStringText(runLoopMode)) {
		manager->scheduled = false;
	} else {
		standinMisuse("IOHIDManagerUnscheduleFromRunLoop with another run loop or mode than it was scheduled with");
	}
}

/* Keeps (retains) the matching dictionaries; null matches every device. */
void IOHIDManagerSetDeviceMatchingMultiple(IOHIDManagerRef manager, CFArrayRef multiple) {
	if (standinCheck(manager, standinManagerType, "IOHIDManagerSetDeviceMatchingMultiple") == NULL) {
		return;
	}
	if (multiple != NULL) {
		if (standinCheck(multiple, standinArrayType, "IOHIDManagerSetDeviceMatchingMultiple") == NULL) {
			return;
		}
		CFRetain(multiple);
	}
	if (manager->matching != NULL) {
		CFRelease(manager->matching);
	}
	manager->matching = multiple;
	manager->matchingSet = true;
	reportMatchingAtOnce(manager);
}

/* Sets the callback for matched devices. */
void IOHIDManagerRegisterDeviceMatchingCallback(IOHIDManagerRef manager, IOHIDDeviceCallback callback, void * context) {
	if (standinCheck(manager, standinManagerType, "IOHIDManagerRegisterDeviceMatchingCallback") != NULL) {
		manager->matchingCallback = callback;
		manager->matchingContext = context;
	}
}

/* Sets the callback for removed devices. */
void IOHIDManagerRegisterDeviceRemovalCallback(IOHIDManagerRef manager, IOHIDDeviceCallback callback, void * context) {
	if (standinCheck(manager, standinManagerType, "IOHIDManagerRegisterDeviceRemovalCallback") != NULL) {
		manager->removalCallback = callback;
		manager->removalContext = context;
	}
}

/* The device's property of that name, borrowed, or null. */
static CFTypeRef findProperty(__IOHIDDevice * device, const std::string & name) {
	for (const auto & property : device->properties) {
		if (property.first == name) {
			return property.second;
		}
	}
	return NULL;
}

/* A borrowed property, or null. */
CFTypeRef IOHIDDeviceGetProperty(IOHIDDeviceRef device, CFStringRef key) {
	if (standinCheck(device, standinDeviceType, "IOHIDDeviceGetProperty") == NULL
		|| standinCheck(key, standinStringType, "IOHIDDeviceGetProperty") == NULL) {
		return NULL;
	}
	return findProperty(serviceOf(device), standinStringText(key));
}

/* A new array of all elements (owned by the caller), or null when scripted to fail. */
CFArrayRef IOHIDDeviceCopyMatchingElements(IOHIDDeviceRef device, CFDictionaryRef matching, IOOptionBits options) {
	std::vector<const void *> values;

	(void) options;
	if (standinCheck(device, standinDeviceType, "IOHIDDeviceCopyMatchingElements") == NULL) {
		return NULL;
	}
	if (matching != NULL) {
		standinMisuse("IOHIDDeviceCopyMatchingElements with a matching dictionary, which the stand-in does not filter by");
	}
	if (serviceOf(device)->failElementList) {
		return NULL;
	}
	values.assign(serviceOf(device)->elements.begin(), serviceOf(device)->elements.end());
	return CFArrayCreate(kCFAllocatorDefault, values.empty() ? NULL : &values[0], (CFIndex) values.size(), &kCFTypeArrayCallBacks);
}

typedef std::vector<std::pair<IOHIDValueCallback, void *> > Registrations;

/* The registration of the device keyed by this context, or the end. */
static Registrations::iterator findRegistration(__IOHIDDevice * device, void * context) {
	return std::find_if(device->valueCallbacks.begin(), device->valueCallbacks.end(),
		[context](const std::pair<IOHIDValueCallback, void *> & entry) { return entry.second == context; });
}

/* Registrations are kept per context, as macOS does since 10.10: a callback
   replaces the one of its context, null removes the registration of that
   context only. A released device is a misuse. */
void IOHIDDeviceRegisterInputValueCallback(IOHIDDeviceRef device, IOHIDValueCallback callback, void * context) {
	if (standinCheck(device, standinDeviceType, "IOHIDDeviceRegisterInputValueCallback") == NULL) {
		return;
	}
	auto found = findRegistration(device, context);
	if (callback == NULL) {
		if (found != device->valueCallbacks.end()) {
			device->valueCallbacks.erase(found);
		}
	} else if (found != device->valueCallbacks.end()) {
		found->first = callback;
	} else {
		device->valueCallbacks.push_back(std::make_pair(callback, context));
	}
}

/* The element behind a reference, or null with a misuse counted. */

/* The service behind a device object, not retained. */
io_service_t IOHIDDeviceGetService(IOHIDDeviceRef device) {
	if (standinCheck(device, standinDeviceType, "IOHIDDeviceGetService") == NULL) {
		return IO_OBJECT_NULL;
	}
	return serviceOf(device)->port;
}

/* The registry entry ID of a service port handed out. */
kern_return_t IORegistryEntryGetRegistryEntryID(io_registry_entry_t entry, uint64_t * entryID) {
	auto found = registryEntries.find(entry);

	if (entryID == NULL) {
		standinMisuse("IORegistryEntryGetRegistryEntryID without a place for the ID");
		return 4; /* KERN_INVALID_ARGUMENT */
	}
	if (found == registryEntries.end()) {
		return 4;
	}
	*entryID = found->second;
	return KERN_SUCCESS;
}

static __IOHIDValue * createValue(IOHIDElementRef element, const StandinElementState & state);

/* The element's current value, not queued: the newest the device reported,
   0 at time 0 before any report. As IOKit does, the value is not retained
   for the caller and lasts only until the next read of the same element. */
IOReturn IOHIDDeviceGetValue(IOHIDDeviceRef device, IOHIDElementRef element, IOHIDValueRef * pValue) {
	__IOHIDDevice * service;
	StandinElementState state = {0, 0, 0};

	if (standinCheck(device, standinDeviceType, "IOHIDDeviceGetValue") == NULL
		|| standinCheck(element, standinElementType, "IOHIDDeviceGetValue") == NULL) {
		return kIOReturnError;
	}
	if (pValue == NULL) {
		standinMisuse("IOHIDDeviceGetValue without a place for the value");
		return kIOReturnError;
	}
	service = serviceOf(device);
	if (std::find(service->elements.begin(), service->elements.end(), element) == service->elements.end()) {
		standinMisuse("IOHIDDeviceGetValue of an element of another device");
		return kIOReturnError;
	}
	auto current = service->current.find(element->cookie);
	if (current != service->current.end()) {
		state = current->second;
	} else {
		state.length = 4;
	}
	auto got = service->gotValues.find(element->cookie);
	if (got != service->gotValues.end()) {
		const __IOHIDValue * last = got->second;

		/* An unchanged element gives its value object again, as IOKit caches it. */
		if (last->integer == (CFIndex) state.value && last->length == (CFIndex) state.length && last->timestamp == state.timestamp) {
			*pValue = got->second;
			return kIOReturnSuccess;
		}
		CFRelease(got->second);
	}
	*pValue = createValue(element, state);
	service->gotValues[element->cookie] = *pValue;
	return kIOReturnSuccess;
}
static __IOHIDElement * element(IOHIDElementRef reference, const char * operation) {
	return (__IOHIDElement *) standinCheck(reference, standinElementType, operation);
}

/* The element's type. */
IOHIDElementType IOHIDElementGetType(IOHIDElementRef reference) {
	__IOHIDElement * found = element(reference, "IOHIDElementGetType");
	return found == NULL ? (IOHIDElementType) 0 : (IOHIDElementType) found->type;
}

/* The element's cookie. */
IOHIDElementCookie IOHIDElementGetCookie(IOHIDElementRef reference) {
	__IOHIDElement * found = element(reference, "IOHIDElementGetCookie");
	return found == NULL ? 0 : found->cookie;
}

/* The element's usage page. */
uint32_t IOHIDElementGetUsagePage(IOHIDElementRef reference) {
	__IOHIDElement * found = element(reference, "IOHIDElementGetUsagePage");
	return found == NULL ? 0 : found->usagePage;
}

/* The element's usage. */
uint32_t IOHIDElementGetUsage(IOHIDElementRef reference) {
	__IOHIDElement * found = element(reference, "IOHIDElementGetUsage");
	return found == NULL ? 0 : found->usage;
}

/* The element's logical minimum. */
CFIndex IOHIDElementGetLogicalMin(IOHIDElementRef reference) {
	__IOHIDElement * found = element(reference, "IOHIDElementGetLogicalMin");
	return found == NULL ? 0 : (CFIndex) found->logicalMin;
}

/* The element's logical maximum. */
CFIndex IOHIDElementGetLogicalMax(IOHIDElementRef reference) {
	__IOHIDElement * found = element(reference, "IOHIDElementGetLogicalMax");
	return found == NULL ? 0 : (CFIndex) found->logicalMax;
}

/* Whether the element declares a null state. */
Boolean IOHIDElementHasNullState(IOHIDElementRef reference) {
	__IOHIDElement * found = element(reference, "IOHIDElementHasNullState");
	return found != NULL && found->hasNullState;
}

/* The value behind a reference, or null with a misuse counted. */
static __IOHIDValue * value(IOHIDValueRef reference, const char * operation) {
	return (__IOHIDValue *) standinCheck(reference, standinValueType, operation);
}

/* The borrowed element the value belongs to. */
IOHIDElementRef IOHIDValueGetElement(IOHIDValueRef reference) {
	__IOHIDValue * found = value(reference, "IOHIDValueGetElement");
	return found == NULL ? NULL : found->element;
}

/* The value's length in bytes. */
CFIndex IOHIDValueGetLength(IOHIDValueRef reference) {
	__IOHIDValue * found = value(reference, "IOHIDValueGetLength");
	return found == NULL ? 0 : found->length;
}

/* The value as an integer. */
CFIndex IOHIDValueGetIntegerValue(IOHIDValueRef reference) {
	__IOHIDValue * found = value(reference, "IOHIDValueGetIntegerValue");
	return found == NULL ? 0 : found->integer;
}

/* The value's time stamp in mach time units. */
uint64_t IOHIDValueGetTimeStamp(IOHIDValueRef reference) {
	__IOHIDValue * found = value(reference, "IOHIDValueGetTimeStamp");
	return found == NULL ? 0 : found->timestamp;
}

/* Hands out the scripted time base. */
kern_return_t mach_timebase_info(mach_timebase_info_t info) {
	if (info == NULL) {
		standinMisuse("mach_timebase_info without a record to fill");
		return 4; /* KERN_INVALID_ARGUMENT */
	}
	*info = timebase;
	return KERN_SUCCESS;
}

/* ---- The scripted system behind the run loop ---- */

/* True when a manager has sources on this run loop in this mode: alive and scheduled there. */
static bool scheduledIn(__IOHIDManager * manager, CFRunLoopRef runLoop, const std::string & mode) {
	return !manager->destroyed && manager->scheduled && manager->runLoop == runLoop && manager->mode == mode;
}

/* True when a manager delivers on this run loop in this mode now: scheduled there and open. */
static bool delivers(__IOHIDManager * manager, CFRunLoopRef runLoop, const std::string & mode) {
	return scheduledIn(manager, runLoop, mode) && !manager->closed;
}

/* True when the manager holds a device object of this service. */
static bool holds(__IOHIDManager * manager, __IOHIDDevice * service) {
	return std::any_of(manager->matchedDevices.begin(), manager->matchedDevices.end(),
		[service](IOHIDDeviceRef object) { return object->service == service; });
}

/* True when the device property equals the dictionary value (numbers by value, strings by text). */
static bool propertyEquals(CFTypeRef property, CFTypeRef wanted) {
	if (property == NULL || wanted == NULL) {
		return false;
	}
	if (CFGetTypeID(property) == standinNumberType && CFGetTypeID(wanted) == standinNumberType) {
		return ((__CFNumber *) property)->integer == ((__CFNumber *) wanted)->integer;
	}
	if (CFGetTypeID(property) == standinStringType && CFGetTypeID(wanted) == standinStringType) {
		return ((__CFString *) property)->units == ((__CFString *) wanted)->units;
	}
	return false;
}

/* The value under that key in a usage pair, borrowed, or null. */
static CFTypeRef findEntry(const __CFDictionary * pair, const std::string & key) {
	for (const auto & entry : pair->entries) {
		if (standinStringText((CFStringRef) entry.first) == key) {
			return entry.second;
		}
	}
	return NULL;
}

/* True when every entry of the dictionary equals the value under its key:
   in the usage pair when one is given, else among the device's properties. */
static bool dictionaryMatchesEntries(__CFDictionary * dictionary, __IOHIDDevice * device, const __CFDictionary * pair) {
	for (const auto & entry : dictionary->entries) {
		if (standinCheck(entry.first, standinStringType, "device matching") == NULL) {
			return false;
		}
		std::string key = standinStringText((CFStringRef) entry.first);
		if (!propertyEquals(pair != NULL ? findEntry(pair, key) : findProperty(device, key), entry.second)) {
			return false;
		}
	}
	return true;
}

/* True when the dictionary matches the device's own properties or one of
   the usage pairs it declares ("DeviceUsagePairs"), as IOKit compares them. */
static bool dictionaryMatches(__CFDictionary * dictionary, __IOHIDDevice * device) {
	CFTypeRef pairs = findProperty(device, kIOHIDDeviceUsagePairsKey);

	if (dictionaryMatchesEntries(dictionary, device, NULL)) {
		return true;
	}
	if (pairs == NULL || CFGetTypeID(pairs) != standinArrayType) {
		return false;
	}
	for (const void * pair : ((const __CFArray *) pairs)->values) {
		if (dictionaryMatchesEntries(dictionary, device, (const __CFDictionary *) pair)) {
			return true;
		}
	}
	return false;
}

/* How many matching notifications the device gets: one per matching
   dictionary it matches (so a pad declaring two of the asked usages is
   reported twice), one when no matching array is set, none before any
   matching is set. */
static int matchCount(__IOHIDManager * manager, __IOHIDDevice * device) {
	__CFArray * matching;
	int count = 0;

	if (!manager->matchingSet) {
		return 0;
	}
	if (manager->matching == NULL) {
		return 1;
	}
	matching = (__CFArray *) standinCheck(manager->matching, standinArrayType, "device matching");
	if (matching == NULL) {
		return 0;
	}
	for (const void * item : matching->values) {
		__CFDictionary * dictionary = (__CFDictionary *) standinCheck(item, standinDictionaryType, "device matching");

		if (dictionary != NULL && dictionaryMatches(dictionary, device)) {
			count++;
		}
	}
	return count;
}

/* A new device object of the service, as IOKit makes one for every matching notification. */
static IOHIDDeviceRef createDeviceObject(__IOHIDDevice * service) {
	__IOHIDDevice * object = new __IOHIDDevice();

	object->handle = service->handle;
	object->service = service;
	object->port = IO_OBJECT_NULL;
	object->entryID = 0;
	object->failElementList = false;
	object->present = false;
	object->registrationsOfGoneObjects = 0;
	CFRetain(service);
	service->objects.push_back(object);
	standinRegister(object, standinDeviceType, false);
	return object;
}

/* Hands a new device object of the service to a manager and tells its
   matching callback, keeping the manager alive meanwhile. */
static int matchDevice(__IOHIDManager * manager, __IOHIDDevice * service) {
	IOHIDDeviceRef object = createDeviceObject(service);

	manager->matchedDevices.push_back(object);
	if (manager->matchingCallback == NULL) {
		return 0;
	}
	CFRetain(manager);
	manager->matchingCallback(manager->matchingContext, kIOReturnSuccess, manager, object);
	CFRelease(manager);
	return 1;
}

/* Makes the matching notifications one service gets from one manager. */
static int matchAll(__IOHIDManager * manager, __IOHIDDevice * service, int count) {
	int callbacks = 0;

	for (int index = 0; index < count && !manager->destroyed && !manager->closed && service->present; index++) {
		callbacks += matchDevice(manager, service);
	}
	return callbacks;
}

/* IOKit reports the present devices at once when the matching changes while
   a matching callback is registered, and again from its start-up set when
   the run loop next runs: a backend that registers its callback first sees
   such devices twice. */
static void reportMatchingAtOnce(__IOHIDManager * manager) {
	std::vector<IOHIDDeviceRef> present = presentDevices;

	if (manager->matchingCallback == NULL) {
		return;
	}
	for (IOHIDDeviceRef service : present) {
		int count = holds(manager, service) ? 0 : matchCount(manager, service);

		if (count > 0) {
			CFRetain(service);
			manager->startupRepeats.push_back(service);
			matchAll(manager, service, count);
		}
	}
}

/* Tells the manager's removal callback of one of its device objects, then
   lets the object go. As IOKit does, the manager is not retained across the
   callback, and is used again after it returns (its callback lock, its
   device set): a manager released inside the callback is counted as a use
   after release. */
static int removeObject(__IOHIDManager * manager, IOHIDDeviceRef object) {
	int callbacks = 0;
	auto found = std::find(manager->matchedDevices.begin(), manager->matchedDevices.end(), object);

	if (found == manager->matchedDevices.end()) {
		return 0;
	}
	if (manager->removalCallback != NULL) {
		manager->removalCallback(manager->removalContext, kIOReturnSuccess, manager, object);
		callbacks++;
		if (standinCheck(manager, standinManagerType, "the HID manager after a removal callback returned") == NULL) {
			return callbacks;
		}
	}
	found = std::find(manager->matchedDevices.begin(), manager->matchedDevices.end(), object);
	if (found != manager->matchedDevices.end()) {
		manager->matchedDevices.erase(found);
		CFRelease(object);
	}
	return callbacks;
}

/* A new value object of the element (its reference the caller's). */
static __IOHIDValue * createValue(IOHIDElementRef element, const StandinElementState & state) {
	__IOHIDValue * hidValue = new __IOHIDValue();

	hidValue->element = element;
	CFRetain(element);
	hidValue->integer = (CFIndex) state.value;
	hidValue->length = (CFIndex) state.length;
	hidValue->timestamp = state.timestamp;
	standinRegister(hidValue, standinValueType, false);
	return hidValue;
}

/* Delivers one queued value to the value callbacks registered on the device
   object now, also while its removal is being reported (until its manager
   has let it go). */
static int deliverValue(const StandinPendingReport & report) {
	IOHIDDeviceRef object = report.object;
	Registrations registrations = object->valueCallbacks;
	IOHIDElementRef element = NULL;
	__IOHIDValue * hidValue;
	int callbacks = 0;

	for (IOHIDElementRef candidate : serviceOf(object)->elements) {
		if (candidate->cookie == report.cookie) {
			element = candidate;
			break;
		}
	}
	if (element == NULL || registrations.empty()) {
		return 0;
	}
	hidValue = createValue(element, StandinElementState{report.value, report.length, report.timestamp});
	for (const auto & registration : registrations) {
		auto current = findRegistration(object, registration.second);

		if (current != object->valueCallbacks.end() && current->first == registration.first) {
			registration.first(registration.second, kIOReturnSuccess, object, hidValue);
			callbacks++;
		}
	}
	CFRelease(hidValue);
	return callbacks;
}

/* Queues a report in a manager for its next run; takes a reference on the object. */
static void post(__IOHIDManager * manager, StandinReportKind kind, IOHIDDeviceRef object, uint32_t cookie,
	int64_t reported, int64_t length, uint64_t timestamp) {
	StandinPendingReport report;

	report.kind = kind;
	report.object = object;
	report.cookie = cookie;
	report.value = reported;
	report.length = length;
	report.timestamp = timestamp;
	report.sequence = nextSequence++;
	CFRetain(object);
	manager->pending.push_back(report);
}

/* Values of this device object waiting in its queue. */
static size_t queuedValues(const __IOHIDManager * manager, IOHIDDeviceRef object) {
	return (size_t) std::count_if(manager->pending.begin(), manager->pending.end(),
		[object](const StandinPendingReport & report) { return report.kind == standinReportValue && report.object == object; });
}

/* What one run of a run loop in one mode has done so far. */
struct RunState {
	CFRunLoopRef runLoop;
	std::string mode;
	uint64_t limit;       /* reports made during the run wait for the next */
	bool oneSource;       /* return after the first source that made callbacks */
	int callbacks;
};

/* True when the run must return now. */
static bool runEnds(const RunState & run) {
	return run.oneSource && run.callbacks > 0;
}

/* One manager's sources: its start-up set, its queued removals and values
   in report order, then the present devices it does not hold yet. */
static void runManager(__IOHIDManager * manager, const std::vector<IOHIDDeviceRef> & present, RunState & run) {
	if (!manager->startupRepeats.empty()) {
		std::vector<IOHIDDeviceRef> repeats;

		repeats.swap(manager->startupRepeats);
		for (IOHIDDeviceRef service : repeats) {
			if (delivers(manager, run.runLoop, run.mode)) {
				run.callbacks += matchAll(manager, service, matchCount(manager, service));
			}
			CFRelease(service);
		}
		if (runEnds(run)) {
			return;
		}
	}
	while (delivers(manager, run.runLoop, run.mode) && !manager->pending.empty() && manager->pending.front().sequence < run.limit) {
		StandinPendingReport report = manager->pending.front();

		manager->pending.pop_front();
		if (report.kind == standinReportRemoval) {
			run.callbacks += removeObject(manager, report.object);
		} else {
			run.callbacks += deliverValue(report);
		}
		CFRelease(report.object);
		if (manager->destroyed) {
			/* Released inside its removal callback: counted there. */
			return;
		}
		if (runEnds(run)) {
			return;
		}
	}
	for (IOHIDDeviceRef service : present) {
		if (delivers(manager, run.runLoop, run.mode) && service->present && !holds(manager, service)) {
			run.callbacks += matchAll(manager, service, matchCount(manager, service));
			if (runEnds(run)) {
				return;
			}
		}
	}
}

/* Runs the current thread's run loop once in one mode; the result as
   CFRunLoopRunInMode gives it, the callbacks made in *callbacks. */
static CFRunLoopRunResult runInMode(const std::string & mode, bool oneSource, int * callbacks) {
	RunState run = {CFRunLoopGetCurrent(), mode, nextSequence, oneSource, 0};
	std::vector<IOHIDDeviceRef> present = presentDevices;
	std::vector<IOHIDManagerRef> candidates = managers;
	bool sources = false;

	for (IOHIDManagerRef manager : candidates) {
		sources = sources || scheduledIn(manager, run.runLoop, run.mode);
	}
	*callbacks = 0;
	if (!sources) {
		return kCFRunLoopRunFinished;
	}
	for (IOHIDManagerRef manager : candidates) {
		if (delivers(manager, run.runLoop, run.mode)) {
			runManager(manager, present, run);
			if (runEnds(run)) {
				break;
			}
		}
	}
	*callbacks = run.callbacks;
	return runEnds(run) ? kCFRunLoopRunHandledSource : kCFRunLoopRunTimedOut;
}

/* Never waits: what is ready is handled and the run returns, after the
   first source that made callbacks when asked to. */
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
	int callbacks;

	(void) seconds;
	if (standinCheck(mode, standinStringType, "CFRunLoopRunInMode") == NULL) {
		return kCFRunLoopRunFinished;
	}
	return runInMode(standinStringText(mode), returnAfterSourceHandled != 0, &callbacks);
}

/* See hid_standin.h; reports made during its callbacks wait for the next run. */
int HidStandin_runLoopRunOnce(void) {
	int callbacks;

	runInMode("kCFRunLoopDefaultMode", false, &callbacks);
	return callbacks;
}

/* See hid_standin.h. */
int HidStandin_runManagerModesOnce(void) {
	CFRunLoopRef runLoop = CFRunLoopGetCurrent();
	std::vector<std::string> modes;
	int total = 0;

	for (IOHIDManagerRef manager : managers) {
		if (scheduledIn(manager, runLoop, manager->mode) && std::find(modes.begin(), modes.end(), manager->mode) == modes.end()) {
			modes.push_back(manager->mode);
		}
	}
	for (const std::string & mode : modes) {
		int callbacks;

		runInMode(mode, false, &callbacks);
		total += callbacks;
	}
	return total;
}

/* ---- Scripting ---- */

int HidStandin_createDevice(uint32_t usagePage, uint32_t usage) {
	__IOHIDDevice * device = new __IOHIDDevice();
	int handle = nextHandle++;

	device->handle = handle;
	device->service = NULL;
	/* Port names and registry entry IDs of our own making, both unique. */
	device->port = (io_service_t) (0x2003 + 4 * handle);
	device->entryID = 0x100000a00ull + (uint64_t) handle * 0x31;
	device->failElementList = false;
	device->present = false;
	device->registrationsOfGoneObjects = 0;
	registryEntries[device->port] = device->entryID;
	standinRegister(device, standinDeviceType, false);
	scriptedDevices[handle] = device;
	HidStandin_setNumberProperty(handle, kIOHIDDeviceUsagePageKey, usagePage);
	HidStandin_setNumberProperty(handle, kIOHIDDeviceUsageKey, usage);
	return handle;
}

/* Sets a property, dropping the one it replaces; takes over the caller's reference. */
static void setProperty(int handle, const char * key, CFTypeRef property) {
	__IOHIDDevice * device = scripted(handle, "setting a property");

	if (device == NULL) {
		CFRelease(property);
		return;
	}
	for (auto & entry : device->properties) {
		if (entry.first == key) {
			CFRelease(entry.second);
			entry.second = property;
			return;
		}
	}
	device->properties.push_back(std::make_pair(std::string(key), property));
}

/* See hid_standin.h. */
void HidStandin_setNumberProperty(int device, const char * key, int64_t number) {
	setProperty(device, key, CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &number));
}

/* See hid_standin.h. */
void HidStandin_setStringProperty(int device, const char * key, const char * utf8) {
	setProperty(device, key, standinCreateString(utf8));
}

/* See hid_standin.h. */
void HidStandin_setUtf16Property(int device, const char * key, const uint16_t * units, size_t count) {
	__CFString * string = new __CFString();

	string->units.assign(units, units + count);
	standinRegister(string, standinStringType, false);
	setProperty(device, key, string);
}

/* A usage pair as IOKit lists it: a dictionary of the two numbers. */
static CFDictionaryRef createUsagePair(int64_t usagePage, int64_t usage) {
	CFNumberRef numbers[2] = {CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &usagePage),
		CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &usage)};
	const void * keys[2] = {standinCreateString(kIOHIDDeviceUsagePageKey), standinCreateString(kIOHIDDeviceUsageKey)};
	const void * values[2] = {numbers[0], numbers[1]};
	CFDictionaryRef pair = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 2,
		&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);

	for (int index = 0; index < 2; index++) {
		CFRelease(keys[index]);
		CFRelease(numbers[index]);
	}
	return pair;
}

/* See hid_standin.h. */
void HidStandin_addUsagePair(int handle, uint32_t usagePage, uint32_t usage) {
	__IOHIDDevice * device = scripted(handle, "HidStandin_addUsagePair");
	std::vector<const void *> pairs;
	CFTypeRef old;
	CFDictionaryRef added;

	if (device == NULL) {
		return;
	}
	old = findProperty(device, kIOHIDDeviceUsagePairsKey);
	if (old != NULL && CFGetTypeID(old) == standinArrayType) {
		pairs = ((const __CFArray *) old)->values;
	}
	added = createUsagePair(usagePage, usage);
	pairs.push_back(added);
	setProperty(handle, kIOHIDDeviceUsagePairsKey,
		CFArrayCreate(kCFAllocatorDefault, &pairs[0], (CFIndex) pairs.size(), &kCFTypeArrayCallBacks));
	CFRelease(added);
}

/* See hid_standin.h. */
void HidStandin_addElement(int handle, const HidStandin_element * description) {
	__IOHIDDevice * device = scripted(handle, "HidStandin_addElement");
	__IOHIDElement * added;

	if (device == NULL) {
		return;
	}
	added = new __IOHIDElement();
	added->type = description->type;
	added->cookie = description->cookie;
	added->usagePage = description->usagePage;
	added->usage = description->usage;
	added->logicalMin = description->logicalMin;
	added->logicalMax = description->logicalMax;
	added->hasNullState = description->hasNullState != 0;
	standinRegister(added, standinElementType, false);
	device->elements.push_back(added);
}

/* Reads a whole word as a signed 64-bit number. */
static bool parseNumber(const std::string & word, int64_t * number) {
	char * end = NULL;

	if (word.empty()) {
		return false;
	}
	*number = strtoll(word.c_str(), &end, 10);
	return *end == '\0';
}

/* The parts of one descriptor word, split at ':'. */
typedef std::vector<std::string> WordParts;

/* hat[:MIN:MAX[:null]]: a hat switch, 0..7 with a null state unless bounds are given. */
static bool parseHat(const WordParts & parts, HidStandin_element * added, uint32_t *) {
	added->usage = kHIDUsage_GD_Hatswitch;
	added->logicalMax = 7;
	added->hasNullState = 1;
	if (parts.size() == 1) {
		return true;
	}
	if (parts.size() == 2 || !parseNumber(parts[1], &added->logicalMin) || !parseNumber(parts[2], &added->logicalMax)) {
		return false;
	}
	added->hasNullState = parts.size() == 4;
	return parts.size() == 3 || parts[3] == "null";
}

/* axis:MIN:MAX and misc:MIN:MAX: plain axes with usages counting on. */
static bool parseRange(const WordParts & parts, HidStandin_element * added, uint32_t * axisUsage) {
	added->usage = (*axisUsage)++;
	return parseNumber(parts[1], &added->logicalMin) && parseNumber(parts[2], &added->logicalMax);
}

/* buttons:N, the count going into logicalMin until the buttons are made. */
static bool parseButtonCount(const WordParts & parts, HidStandin_element * added, uint32_t *) {
	added->usagePage = kHIDPage_Button;
	return parseNumber(parts[1], &added->logicalMin) && added->logicalMin >= 0 && added->logicalMin <= 100000;
}

/* Reads a whole word as an unsigned 32-bit number in C notation (0x for hexadecimal). */
static bool parseCode(const std::string & word, uint32_t * number) {
	char * end = NULL;
	unsigned long long value;

	if (word.empty() || word[0] == '-') {
		return false;
	}
	value = strtoull(word.c_str(), &end, 0);
	*number = (uint32_t) value;
	return *end == '\0' && value <= 0xFFFFFFFFull;
}

/* button:PAGE:USAGE: one button of a page and usage of its own (the count of one goes into logicalMin). */
static bool parseUsageButton(const WordParts & parts, HidStandin_element * added, uint32_t *) {
	added->logicalMin = 1;
	return parseCode(parts[1], &added->usagePage) && parseCode(parts[2], &added->usage) && added->usage != 0;
}

/* usage:PAGE:USAGE:MIN:MAX: one value element of a page and usage of its own. */
static bool parseUsageValue(const WordParts & parts, HidStandin_element * added, uint32_t *) {
	return parseCode(parts[1], &added->usagePage) && parseCode(parts[2], &added->usage)
		&& parseNumber(parts[3], &added->logicalMin) && parseNumber(parts[4], &added->logicalMax);
}

/* Words without parameters. */
static bool parseBare(const WordParts &, HidStandin_element *, uint32_t *) {
	return true;
}

struct DescriptorWord {
	const char * name;
	size_t minParts;
	size_t maxParts;
	uint32_t type;
	bool (* parse)(const WordParts & parts, HidStandin_element * added, uint32_t * axisUsage);
};

static const DescriptorWord descriptorWords[] = {
	{"hat", 1, 4, kIOHIDElementTypeInput_Misc, parseHat},
	{"axis", 3, 3, kIOHIDElementTypeInput_Axis, parseRange},
	{"misc", 3, 3, kIOHIDElementTypeInput_Misc, parseRange},
	{"buttons", 2, 2, kIOHIDElementTypeInput_Button, parseButtonCount},
	{"button", 3, 3, kIOHIDElementTypeInput_Button, parseUsageButton},
	{"usage", 5, 5, kIOHIDElementTypeInput_Misc, parseUsageValue},
	{"output", 1, 1, kIOHIDElementTypeOutput, parseBare},
	{"collection", 1, 1, kIOHIDElementTypeCollection, parseBare},
};

/* The table row of a word's name and part count, or null. */
static const DescriptorWord * findDescriptorWord(const WordParts & parts) {
	for (const DescriptorWord & word : descriptorWords) {
		if (parts[0] == word.name && parts.size() >= word.minParts && parts.size() <= word.maxParts) {
			return &word;
		}
	}
	return NULL;
}

/* Appends the elements one parsed word stands for, cookies counting on; numbered buttons get usages from 1. */
static void appendWordElements(HidStandin_element added, uint32_t * cookie, std::vector<HidStandin_element> & elements) {
	int64_t count = 1;
	/* buttons:N numbers its buttons; button:PAGE:USAGE brings its own usage. */
	bool numbered = added.type == kIOHIDElementTypeInput_Button && added.usage == 0;

	if (added.type == kIOHIDElementTypeInput_Button) {
		count = added.logicalMin;
		added.logicalMin = 0;
		added.logicalMax = 1;
	}
	for (int64_t index = 0; index < count; index++) {
		added.cookie = (*cookie)++;
		if (numbered) {
			added.usage = (uint32_t) index + 1;
		}
		elements.push_back(added);
	}
}

/* Reads one descriptor word into elements, cookies and axis usages counting on. */
static bool parseWord(const std::string & word, uint32_t * cookie, uint32_t * axisUsage, std::vector<HidStandin_element> & elements) {
	WordParts parts;
	std::stringstream stream(word);
	std::string part;
	HidStandin_element added = {0, 0, kHIDPage_GenericDesktop, 0, 0, 0, 0};
	const DescriptorWord * kind;

	while (std::getline(stream, part, ':')) {
		parts.push_back(part);
	}
	kind = parts.empty() ? NULL : findDescriptorWord(parts);
	if (kind == NULL) {
		return false;
	}
	added.type = kind->type;
	if (!kind->parse(parts, &added, axisUsage)) {
		return false;
	}
	appendWordElements(added, cookie, elements);
	return true;
}

/* See hid_standin.h; a malformed descriptor adds nothing. */
int HidStandin_addElements(int handle, const char * descriptor) {
	__IOHIDDevice * device = scripted(handle, "HidStandin_addElements");
	std::vector<HidStandin_element> elements;
	std::istringstream words(descriptor == NULL ? "" : descriptor);
	std::string word;
	uint32_t cookie = 1;
	uint32_t axisUsage = kHIDUsage_GD_X;

	if (device == NULL) {
		return -1;
	}
	for (IOHIDElementRef existing : device->elements) {
		cookie = std::max(cookie, existing->cookie + 1);
	}
	while (words >> word) {
		if (!parseWord(word, &cookie, &axisUsage, elements)) {
			return -1;
		}
	}
	for (const HidStandin_element & added : elements) {
		HidStandin_addElement(handle, &added);
	}
	return (int) elements.size();
}

/* See hid_standin.h. */
void HidStandin_failElementList(int handle, int fail) {
	__IOHIDDevice * device = scripted(handle, "HidStandin_failElementList");

	if (device != NULL) {
		device->failElementList = fail != 0;
	}
}

/* See hid_standin.h. */
void HidStandin_plugIn(int handle) {
	__IOHIDDevice * device = scripted(handle, "HidStandin_plugIn");

	if (device != NULL && !device->present) {
		device->present = true;
		presentDevices.push_back(device);
	}
}

/* See hid_standin.h. */
int HidStandin_addDevice(int32_t vendorID, int32_t productID, const char * product, const char * descriptor) {
	int handle = HidStandin_createDevice(kHIDPage_GenericDesktop, kHIDUsage_GD_GamePad);

	HidStandin_setNumberProperty(handle, kIOHIDVendorIDKey, vendorID);
	HidStandin_setNumberProperty(handle, kIOHIDProductIDKey, productID);
	if (product != NULL) {
		HidStandin_setStringProperty(handle, kIOHIDProductKey, product);
	}
	if (HidStandin_addElements(handle, descriptor) < 0) {
		IOHIDDeviceRef device = scriptedDevices[handle];

		scriptedDevices.erase(handle);
		CFRelease(device);
		return 0;
	}
	HidStandin_plugIn(handle);
	return handle;
}

/* See hid_standin.h. The device is gone at once; each manager holding
   device objects of it hears of each removal at its next run. */
void HidStandin_unplug(int handle) {
	__IOHIDDevice * device;
	std::vector<IOHIDManagerRef> holders = managers;

	if (handle > 0 && handle < nextHandle && scriptedDevices.count(handle) == 0) {
		return; /* unplugged before: the system has nothing more to report */
	}
	device = scripted(handle, "HidStandin_unplug");
	if (device == NULL || !device->present) {
		return;
	}
	device->present = false;
	presentDevices.erase(std::remove(presentDevices.begin(), presentDevices.end(), device), presentDevices.end());
	for (IOHIDManagerRef manager : holders) {
		for (IOHIDDeviceRef object : manager->matchedDevices) {
			if (object->service == device) {
				post(manager, standinReportRemoval, object, 0, 0, 0, 0);
			}
		}
	}
	scriptedDevices.erase(handle);
	CFRelease(device);
}

/* See hid_standin.h. */
int HidStandin_reportValue(int handle, uint32_t cookie, int64_t reported, int64_t length, uint64_t timestamp) {
	__IOHIDDevice * device = scripted(handle, "HidStandin_reportValue");
	std::vector<IOHIDManagerRef> holders = managers;

	if (device == NULL) {
		return 0;
	}
	if (std::none_of(device->elements.begin(), device->elements.end(),
			[cookie](IOHIDElementRef candidate) { return candidate->cookie == cookie; })) {
		return 0;
	}
	device->current[cookie] = StandinElementState{reported, length, timestamp};
	for (IOHIDManagerRef manager : holders) {
		std::vector<IOHIDDeviceRef> objects = manager->matchedDevices;

		for (IOHIDDeviceRef object : objects) {
			if (object->service == device && !object->valueCallbacks.empty()
				&& queuedValues(manager, object) < VALUE_QUEUE_DEPTH) {
				post(manager, standinReportValue, object, cookie, reported, length, timestamp);
			}
		}
	}
	return 1;
}

/* See hid_standin.h. */
void HidStandin_setTimebase(uint32_t numer, uint32_t denom) {
	timebase.numer = numer;
	timebase.denom = denom;
}

/* See hid_standin.h. */
void HidStandin_failManagerCreate(int fail) {
	failManagerCreate = fail != 0;
}

/* See hid_standin.h. */
int HidStandin_valueCallbackRegistered(int handle) {
	__IOHIDDevice * device = scripted(handle, "HidStandin_valueCallbackRegistered");

	int registrations;

	if (device == NULL) {
		return 0;
	}
	registrations = device->registrationsOfGoneObjects;
	for (const __IOHIDDevice * object : device->objects) {
		registrations += (int) object->valueCallbacks.size();
	}
	return registrations;
}

/* See hid_standin.h. */
int HidStandin_liveManagers(void) {
	return (int) managers.size();
}
