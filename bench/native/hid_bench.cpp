/*
 * HID backend over the stand-in: the cost of one input value from the value
 * callback to the Gamepad API callback (decode, payload, queue append, drain,
 * dispatch, payload free), for bursts of values between two processEvents
 * calls. The stand-in's run loop (report lists, object bookkeeping) is not
 * what a Mac does, so the values are captured once through it and then fed
 * to the backend's value callback directly, as the HID system would call it.
 * The executable wraps IOHIDDeviceRegisterInputValueCallback to learn that
 * callback, and malloc and friends to count the library's allocations.
 *
 * Also the per-frame cost of reading every element's state after each run
 * of the run loop (what makes up for values the system's full value queue
 * dropped), on idle pads, with the stand-in's run loop left out
 * (CFRunLoopRunInMode and IOHIDDeviceGetValue are wrapped too).
 */
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <utility>
#include <vector>

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/hid/IOHIDLib.h>

#include "Gamepad.h"
#include "alloc_hooks.h"
#include "hid_standin.h"

#include "counting_callbacks.h"

extern "C" void __real_IOHIDDeviceRegisterInputValueCallback(IOHIDDeviceRef device, IOHIDValueCallback callback, void * context);

/* The backend's value callback and its context for the one benchmark device. */
static IOHIDValueCallback backendCallback = NULL;
static void * backendContext = NULL;
static IOHIDDeviceRef backendDevice = NULL;
/* While set, every value the stand-in delivers is kept for replay. */
static std::vector<IOHIDValueRef> * capturing = NULL;

/* Passes each stand-in value on to the backend, keeping it while capturing. */
static void captureValue(void * context, IOReturn result, void * sender, IOHIDValueRef value) {
	(void) context;
	if (capturing != NULL) {
		CFRetain(value);
		capturing->push_back(value);
	}
	backendCallback(backendContext, result, sender, value);
}

extern "C" void __wrap_IOHIDDeviceRegisterInputValueCallback(IOHIDDeviceRef device, IOHIDValueCallback callback, void * context) {
	if (callback == NULL) {
		__real_IOHIDDeviceRegisterInputValueCallback(device, NULL, NULL);
		return;
	}
	backendCallback = callback;
	backendContext = context;
	backendDevice = device;
	__real_IOHIDDeviceRegisterInputValueCallback(device, captureValue, NULL);
}

/* Cookies of the benchmark pad: two axes 0..255 and four buttons. */
enum { AXIS_X = 1, AXIS_Y = 2, BUTTON_1 = 3, BUTTON_2 = 4 };

struct Script {
	uint32_t cookie;
	int64_t value;
};

/* Stops the backend and empties the stand-in. */
static void stopBackend(void) {
	Gamepad_shutdown();
	HidStandin_reset();
	HidStandin_clearReport();
}

/* A stopped backend and an empty stand-in, with the counting callbacks set. */
static void restartCounting(void) {
	stopBackend();
	Gamepad_buttonDownFunc(countButton, NULL);
	Gamepad_buttonUpFunc(countButton, NULL);
	Gamepad_axisMoveFunc(countAxis, NULL);
}

/* A started backend with the pad announced, and the values of `script`
   captured in order; each replayed value makes one event. */
static std::vector<IOHIDValueRef> startWith(const std::vector<Script> & script) {
	std::vector<IOHIDValueRef> values;
	int pad;

	restartCounting();
	Gamepad_init();
	pad = HidStandin_addDevice(1, 1, "bench pad", "axis:0:255 axis:0:255 buttons:4");
	HidStandin_runManagerModesOnce();
	Gamepad_detectDevices();
	capturing = &values;
	for (const Script & step : script) {
		HidStandin_reportValue(pad, step.cookie, step.value, 1, 1000);
	}
	HidStandin_runManagerModesOnce();
	capturing = NULL;
	Gamepad_processEvents();
	return values;
}

/* Drops the captured values and stops the backend. */
static void stop(std::vector<IOHIDValueRef> & values) {
	for (IOHIDValueRef value : values) {
		CFRelease(value);
	}
	values.clear();
	stopBackend();
}

/* Feeds `burst` values, cycling through the captured ones. */
static void feed(const std::vector<IOHIDValueRef> & values, int64_t burst) {
	size_t next = 0;

	for (int64_t i = 0; i < burst; i++) {
		backendCallback(backendContext, kIOReturnSuccess, backendDevice, values[next]);
		next = next + 1 == values.size() ? 0 : next + 1;
	}
}

/* Per-value time, allocations per delivered event, events per value. */
static void reportCounters(benchmark::State & state, int64_t burst, long allocations) {
	double values = (double) state.iterations() * (double) burst;

	/* Seconds per value: the iteration time spread over the burst. */
	state.counters["per_value"] = benchmark::Counter(values, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["allocs_per_event"] = benchmark::Counter(notifications == 0 ? 0.0 : (double) allocations / (double) notifications);
	state.counters["events_per_value"] = benchmark::Counter((double) notifications / values);
}

/* A burst of axis and button values between two processEvents calls. */
static void BM_hid_burst(benchmark::State & state) {
	int64_t burst = state.range(0);
	std::vector<IOHIDValueRef> values = startWith({
		{AXIS_X, 0}, {AXIS_X, 255}, {BUTTON_1, 1}, {BUTTON_1, 0},
		{AXIS_Y, 0}, {AXIS_Y, 255}, {BUTTON_2, 1}, {BUTTON_2, 0}});

	/* One burst first, so the queue has grown to its working capacity. */
	feed(values, burst);
	Gamepad_processEvents();
	notifications = 0;
	allocHooks_reset();
	for (auto _ : state) {
		feed(values, burst);
		Gamepad_processEvents();
	}
	reportCounters(state, burst, allocHooks_allocations());
	stop(values);
}
BENCHMARK(BM_hid_burst)->Arg(1)->Arg(64)->Arg(4096);

/* Floor: what any backend must do per value, in the same bursts: read the
   value's element, cookie, length, integer and time stamp through the
   platform calls and call the counting callback through a pointer. */
static void BM_floor_hid_readAndNotify(benchmark::State & state) {
	int64_t burst = state.range(0);
	std::vector<IOHIDValueRef> values = startWith({
		{AXIS_X, 0}, {AXIS_X, 255}, {BUTTON_1, 1}, {BUTTON_1, 0},
		{AXIS_Y, 0}, {AXIS_Y, 255}, {BUTTON_2, 1}, {BUTTON_2, 0}});
	Gamepad_axisMoveCallbackFunc callback = countAxis;

	benchmark::DoNotOptimize(callback);
	notifications = 0;
	allocHooks_reset();
	for (auto _ : state) {
		size_t next = 0;

		for (int64_t i = 0; i < burst; i++) {
			IOHIDValueRef value = values[next];
			IOHIDElementRef element = IOHIDValueGetElement(value);
			IOHIDElementCookie cookie = IOHIDElementGetCookie(element);
			CFIndex length = IOHIDValueGetLength(value);
			CFIndex integer = IOHIDValueGetIntegerValue(value);
			uint64_t timestamp = IOHIDValueGetTimeStamp(value);

			callback(NULL, (uint32_t) cookie, (float) integer, (float) length, (double) timestamp, NULL);
			next = next + 1 == values.size() ? 0 : next + 1;
		}
	}
	reportCounters(state, burst, allocHooks_allocations());
	stop(values);
}
BENCHMARK(BM_floor_hid_readAndNotify)->Arg(1)->Arg(64)->Arg(4096);

/* ---- The device state read after every run of the run loop ---- */

extern "C" CFRunLoopRunResult __real_CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
extern "C" IOReturn __real_IOHIDDeviceGetValue(IOHIDDeviceRef device, IOHIDElementRef element, IOHIDValueRef * pValue);

/* While set, the run loop has nothing ready, so a frame costs the library's
   read of every element's state and an empty drain, not the stand-in's run. */
static bool runLoopIdle = false;
/* While set, every element's state is answered from the last read, as a
   stand-in for the platform's read of its shared element memory. */
static bool valuesFromTable = false;
static std::vector<std::pair<IOHIDElementRef, IOHIDValueRef> > valueTable;
/* The reads come in the same order every frame: the next entry is the one. */
static size_t nextInTable = 0;

extern "C" CFRunLoopRunResult __wrap_CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
	if (runLoopIdle) {
		return kCFRunLoopRunTimedOut;
	}
	return __real_CFRunLoopRunInMode(mode, seconds, returnAfterSourceHandled);
}

extern "C" IOReturn __wrap_IOHIDDeviceGetValue(IOHIDDeviceRef device, IOHIDElementRef element, IOHIDValueRef * pValue) {
	if (valuesFromTable && !valueTable.empty()) {
		const auto & entry = valueTable[nextInTable];

		nextInTable = nextInTable + 1 == valueTable.size() ? 0 : nextInTable + 1;
		if (entry.first == element) {
			*pValue = entry.second;
			return kIOReturnSuccess;
		}
	}
	IOReturn result = __real_IOHIDDeviceGetValue(device, element, pValue);
	if (result == kIOReturnSuccess && !valuesFromTable) {
		valueTable.push_back(std::make_pair(element, *pValue));
	}
	return result;
}

/* A typical pad: a hat, six axes and 16 buttons, 23 elements to read. */
static const char * const FRAME_PAD = "hat axis:0:255 axis:0:255 axis:0:255 axis:0:255 axis:0:255 axis:0:255 buttons:16";
static const int FRAME_PAD_ELEMENTS = 23;

/* `pads` idle pads, announced, each element reported once (so every read
   finds a value), the values delivered. */
static void startFramePads(int64_t pads) {
	restartCounting();
	std::vector<int> handles;

	Gamepad_init();
	for (int64_t pad = 0; pad < pads; pad++) {
		handles.push_back(HidStandin_addDevice(1, (int32_t) pad, "frame pad", FRAME_PAD));
	}
	Gamepad_detectDevices();
	for (int handle : handles) {
		for (int cookie = 1; cookie <= FRAME_PAD_ELEMENTS; cookie++) {
			HidStandin_reportValue(handle, (uint32_t) cookie, cookie == 1 ? 8 : 1, 1, 1000);
		}
	}
	Gamepad_processEvents();
}

/* One frame of idle pads: processEvents reads every element's state to make
   up for values a full queue dropped, finds nothing changed and delivers
   nothing. Over the stand-in's read of an element (state_read), and with
   the platform's read answered from a table (backend's share). */
static void BM_hid_frameStateRead(benchmark::State & state) {
	int64_t pads = state.range(0);
	bool fromTable = state.range(1) != 0;

	startFramePads(pads);
	valueTable.clear();
	nextInTable = 0;
	runLoopIdle = true;
	Gamepad_processEvents();
	valuesFromTable = fromTable;
	notifications = 0;
	allocHooks_reset();
	for (auto _ : state) {
		Gamepad_processEvents();
	}
	if (notifications != 0 || HidStandin_getReport().misuses != 0) {
		state.SkipWithError("idle frames notified, or the stand-in saw a misuse");
	}
	valuesFromTable = false;
	runLoopIdle = false;
	double reads = (double) state.iterations() * (double) (pads * FRAME_PAD_ELEMENTS);
	state.counters["per_element"] = benchmark::Counter(reads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["allocs_per_frame"] = benchmark::Counter((double) allocHooks_allocations() / (double) state.iterations());
	state.counters["events_per_frame"] = benchmark::Counter((double) notifications / (double) state.iterations());
	valueTable.clear();
	stopBackend();
}
BENCHMARK(BM_hid_frameStateRead)->ArgNames({"pads", "table"})->ArgsProduct({{1, 4}, {0, 1}});

BENCHMARK_MAIN();
