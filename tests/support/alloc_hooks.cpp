/* Counting, failable heap hooks for test builds (see alloc_hooks.h). */
#include "alloc_hooks.h"

extern "C" {

// With the linker's --wrap option, calls to malloc go to __wrap_malloc, and __real_malloc names
// the original function. The same holds for the other three.
void * __real_malloc(size_t size);
void * __real_calloc(size_t count, size_t size);
void * __real_realloc(void * pointer, size_t size);
void __real_free(void * pointer);

static long allocations = 0;
static long liveBlocks = 0;
static long failCountdown = 0;
static int failureFired = 0;

void allocHooks_reset(void) {
	allocations = 0;
	liveBlocks = 0;
	failCountdown = 0;
	failureFired = 0;
}

void allocHooks_failNth(long n) {
	failCountdown = n;
	failureFired = 0;
}

long allocHooks_allocations(void) {
	return allocations;
}

long allocHooks_liveBlocks(void) {
	return liveBlocks;
}

int allocHooks_failureFired(void) {
	return failureFired;
}

/* True when this allocation is the one chosen to fail. */
static bool shouldFail(void) {
	allocations++;
	// The first test keeps a disarmed countdown at 0. With n = 2, the first call lowers it to 1
	// and succeeds, the second reaches 0 and fails, and later calls succeed again.
	if (failCountdown > 0 && --failCountdown == 0) {
		failureFired = 1;
		return true;
	}
	return false;
}

void * __wrap_malloc(size_t size) {
	void * result;

	if (shouldFail()) {
		return NULL;
	}
	result = __real_malloc(size);
	if (result != NULL) {
		liveBlocks++;
	}
	return result;
}

void * __wrap_calloc(size_t count, size_t size) {
	void * result;

	if (shouldFail()) {
		return NULL;
	}
	result = __real_calloc(count, size);
	if (result != NULL) {
		liveBlocks++;
	}
	return result;
}

void * __wrap_realloc(void * pointer, size_t size) {
	void * result;

	// A refused realloc leaves the old block valid and still counted, so the caller must still
	// free it.
	if (shouldFail()) {
		return NULL;
	}
	result = __real_realloc(pointer, size);
	// Resizing an existing block leaves the count as it is; only a null pointer makes this a new
	// block.
	if (pointer == NULL && result != NULL) {
		liveBlocks++;
	}
	return result;
}

void __wrap_free(void * pointer) {
	if (pointer != NULL) {
		liveBlocks--;
	}
	__real_free(pointer);
}

}
