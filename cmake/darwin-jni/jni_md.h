/*
 * Machine-dependent JNI types and linkage macros for 64-bit macOS (LP64,
 * x86_64 and arm64). The build machine's JDK ships only the Linux variant;
 * the cross build puts this directory first so that jni.h picks it up.
 */
#ifndef STICKWIRE_DARWIN_JNI_MD_H
#define STICKWIRE_DARWIN_JNI_MD_H

#ifndef JNIEXPORT
#define JNIEXPORT __attribute__((visibility("default")))
#endif
#define JNIIMPORT __attribute__((visibility("default")))
#define JNICALL

typedef int jint;
typedef long jlong;
typedef signed char jbyte;

#endif
