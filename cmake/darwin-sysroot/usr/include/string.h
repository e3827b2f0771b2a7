/* The C library's memory copies and fills the library calls (libSystem). Declarations only. */
#ifndef STICKWIRE_DARWIN_STRING_H
#define STICKWIRE_DARWIN_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void * memcpy(void * dst, const void * src, size_t n);
void * memmove(void * dst, const void * src, size_t len);
void * memset(void * b, int c, size_t len);

#ifdef __cplusplus
}
#endif

#endif
