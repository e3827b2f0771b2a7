/* The C library's memory copies and fills and strlen, as the library calls them
   (libSystem). Declarations only. */
#ifndef STICKWIRE_DARWIN_STRING_H
#define STICKWIRE_DARWIN_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void * memcpy(void * dst, const void * src, size_t n);
void * memmove(void * dst, const void * src, size_t len);
void * memset(void * b, int c, size_t len);
size_t strlen(const char * s);

#ifdef __cplusplus
}
#endif

#endif
