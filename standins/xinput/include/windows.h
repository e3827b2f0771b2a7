/*
 * Stand-in for the part of the Windows headers the XInput backend uses, so
 * that it compiles unchanged on the Linux host. Types keep their Windows
 * sizes (LLP64): DWORD and LONG are 32 bits wide here too.
 */
#ifndef STICKWIRE_STANDIN_WINDOWS_H
#define STICKWIRE_STANDIN_WINDOWS_H

#define WINAPI

typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int DWORD;
typedef short SHORT;
typedef int LONG;
typedef long long LONGLONG;
typedef int BOOL;

typedef union _LARGE_INTEGER {
	struct {
		DWORD LowPart;
		LONG HighPart;
	};
	struct {
		DWORD LowPart;
		LONG HighPart;
	} u;
	LONGLONG QuadPart;
} LARGE_INTEGER, * PLARGE_INTEGER;

#define ERROR_SUCCESS 0L
#define ERROR_DEVICE_NOT_CONNECTED 1167L

#ifdef __cplusplus
static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4, "Windows integer sizes");
static_assert(sizeof(SHORT) == 2 && sizeof(LONG) == 4 && sizeof(LONGLONG) == 8, "Windows integer sizes");
static_assert(sizeof(BOOL) == 4 && sizeof(LARGE_INTEGER) == 8, "Windows integer sizes");

extern "C" {
#endif

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER * lpPerformanceCount);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER * lpFrequency);

#ifdef __cplusplus
}
#endif

#endif
