/*
 * Machine-dependent JNI types and linkage macros for 64-bit Windows (LLP64).
 * The JDK on the build machine ships only the Linux variant; this directory
 * comes first on the include path of the Windows build so jni.h picks it up.
 */
#ifndef STICKWIRE_WIN64_JNI_MD_H
#define STICKWIRE_WIN64_JNI_MD_H

#ifndef JNIEXPORT
#define JNIEXPORT __declspec(dllexport)
#endif
#define JNIIMPORT __declspec(dllimport)
/* Ignored by x64 compilers; kept so that the declarations read as on Windows. */
#define JNICALL __stdcall

/* long is 32-bit on Windows too, but int keeps jint identical to the Linux headers. */
typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
