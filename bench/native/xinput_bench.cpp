/*
 * XInput backend over the stand-in: the cost of one Gamepad_processEvents
 * call, next to the stand-in's own cost of the state reads it cannot avoid.
 * Callbacks only count, so the figures are the library's. Heap calls of the
 * library are counted through the alloc hooks (the executable is linked with
 * --wrap); "allocs_per_call" must stay 0.
 */
#include <benchmark/benchmark.h>

#include <stdint.h>

#include "Gamepad.h"
#include "alloc_hooks.h"
#include "xinput_standin.h"

#include "counting_callbacks.h"

/* A fresh backend with `controllers` controllers plugged in and counting callbacks. */
static void startWith(int controllers) {
	Gamepad_shutdown();
	XInputStandin_reset();
	for (int userIndex = 0; userIndex < controllers; userIndex++) {
		XInputStandin_connect((DWORD) userIndex);
	}
	Gamepad_buttonDownFunc(countButton, NULL);
	Gamepad_buttonUpFunc(countButton, NULL);
	Gamepad_axisMoveFunc(countAxis, NULL);
	Gamepad_init();
}

/* Allocation and notification counters over the timed loop. */
static void reportCounters(benchmark::State & state, long allocations, uint64_t notified) {
	double calls = (double) state.iterations();

	state.counters["allocs_per_call"] = benchmark::Counter((double) allocations / calls);
	state.counters["events_per_call"] = benchmark::Counter((double) notified / calls);
}

/* Idle controllers: every call reads each state and finds nothing changed. */
static void BM_processEvents_idle(benchmark::State & state) {
	startWith((int) state.range(0));
	Gamepad_processEvents();
	notifications = 0;
	allocHooks_reset();
	for (auto _ : state) {
		Gamepad_processEvents();
	}
	reportCounters(state, allocHooks_allocations(), notifications);
	Gamepad_shutdown();
}
BENCHMARK(BM_processEvents_idle)->Arg(0)->Arg(1)->Arg(4);

/* One controller whose A button goes down and up on alternate calls. */
static void BM_processEvents_oneButton(benchmark::State & state) {
	WORD pressed = 0;

	startWith(1);
	Gamepad_processEvents();
	notifications = 0;
	allocHooks_reset();
	for (auto _ : state) {
		pressed ^= 0x1000;
		XInputStandin_setButtons(0, pressed);
		Gamepad_processEvents();
	}
	reportCounters(state, allocHooks_allocations(), notifications);
	Gamepad_shutdown();
}
BENCHMARK(BM_processEvents_oneButton);

/* One controller whose left stick x goes between two positions on alternate calls. */
static void BM_processEvents_oneAxis(benchmark::State & state) {
	SHORT x = 0;

	startWith(1);
	Gamepad_processEvents();
	notifications = 0;
	allocHooks_reset();
	for (auto _ : state) {
		x = (SHORT) (x == 0 ? 12000 : 0);
		XInputStandin_setLeftStick(0, x, 0);
		Gamepad_processEvents();
	}
	reportCounters(state, allocHooks_allocations(), notifications);
	Gamepad_shutdown();
}
BENCHMARK(BM_processEvents_oneAxis);

/* Floor: the stand-in's XInputGetState for n user indexes, what any poller must call. */
static void BM_floor_stateReads(benchmark::State & state) {
	DWORD count = (DWORD) state.range(0);

	startWith(4);
	for (auto _ : state) {
		for (DWORD userIndex = 0; userIndex < count; userIndex++) {
			XINPUT_STATE reading;

			benchmark::DoNotOptimize(XInputGetState(userIndex, &reading));
			benchmark::DoNotOptimize(reading);
		}
	}
	Gamepad_shutdown();
}
BENCHMARK(BM_floor_stateReads)->Arg(1)->Arg(4);

/* Floor of a call with one change: the same scripting, one state read, one
   counter reading for the timestamp and one call of the counting callback
   through a pointer, as any poller that time-stamps its events makes. */
static void BM_floor_readAndNotify(benchmark::State & state) {
	Gamepad_buttonDownCallbackFunc callback = countButton;
	WORD pressed = 0;

	startWith(1);
	benchmark::DoNotOptimize(callback);
	for (auto _ : state) {
		XINPUT_STATE reading;
		LARGE_INTEGER counter;

		pressed ^= 0x1000;
		XInputStandin_setButtons(0, pressed);
		benchmark::DoNotOptimize(XInputGetState(0, &reading));
		benchmark::DoNotOptimize(reading);
		QueryPerformanceCounter(&counter);
		callback(NULL, 10, (double) counter.QuadPart, NULL);
	}
	Gamepad_shutdown();
}
BENCHMARK(BM_floor_readAndNotify);

BENCHMARK_MAIN();
