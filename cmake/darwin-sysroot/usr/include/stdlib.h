/*
 * The C library's memory functions the library calls, declared as the
 * macOS C library defines them (libSystem). Declarations only: the types
 * come from the compiler's own stddef.h, so nothing here depends on a
 * Linux C library's idea of a darwin target.
 */
#ifndef STICKWIRE_DARWIN_STDLIB_H
#define STICKWIRE_DARWIN_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void * malloc(size_t size);
void * calloc(size_t count, size_t size);
void * realloc(void * ptr, size_t size);
void free(void * ptr);

#ifdef __cplusplus
}
#endif

#endif
