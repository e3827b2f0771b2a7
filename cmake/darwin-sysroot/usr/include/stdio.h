/*
 * jni.h includes <stdio.h> but uses nothing of it, and neither does the
 * library: an empty header keeps a Linux C library's one out of the build.
 */
#ifndef STICKWIRE_DARWIN_STDIO_H
#define STICKWIRE_DARWIN_STDIO_H
#endif
