/*
 * Test-only heap hooks for the library code. Test executables link with
 * --wrap for malloc, calloc, realloc and free (stickwire_wrap_allocations in
 * CMake), so every heap call made by the backend and registry objects passes
 * here. Stand-ins and tests allocate with new, which is not wrapped.
 */
#ifndef ALLOC_HOOKS_H
#define ALLOC_HOOKS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Clears the counters and disarms failure. */
void allocHooks_reset(void);

/* The n-th allocation from now fails (1 = the next one); 0 disarms. */
void allocHooks_failNth(long n);

/* Allocations (malloc, calloc, realloc) attempted since the last reset. */
long allocHooks_allocations(void);

/* Blocks obtained minus blocks freed since the last reset. */
long allocHooks_liveBlocks(void);

/* True once an armed failure has been handed out. */
int allocHooks_failureFired(void);

#ifdef __cplusplus
}
#endif

#endif
