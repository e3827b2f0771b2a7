/*
 * The six exports of stickwire64.dll, found by name as a Java virtual
 * machine finds them, for the Windows test programs that load the DLL.
 */
#ifndef STICKWIRE_DLL_H
#define STICKWIRE_DLL_H

#include <windows.h>

#include <jni.h>

typedef jint (JNICALL * OnLoadFunc)(JavaVM * vm, void * reserved);
typedef void (JNICALL * VoidNativeFunc)(JNIEnv * env, jclass clazz);
typedef jint (JNICALL * IntNativeFunc)(JNIEnv * env, jclass clazz);

struct Stickwire {
	OnLoadFunc onLoad;
	VoidNativeFunc init;
	VoidNativeFunc shutdown;
	IntNativeFunc numDevices;
	VoidNativeFunc detectDevices;
	VoidNativeFunc processEvents;
};

/* Told of each export looked up, with whether the DLL has it. */
typedef void (* ExportFoundFunc)(const char * name, bool found);

#define NATIVE_PREFIX "Java_com_corvanite_input_gamepad_NativeGamepad_"

/* GetProcAddress's generic result, converted to the function type the caller knows. */
template <typename Func>
static bool lookUpExport(HMODULE library, const char * name, Func * func, ExportFoundFunc found) {
	FARPROC address = GetProcAddress(library, name);

	found(name, address != NULL);
	*func = reinterpret_cast<Func>(reinterpret_cast<void *>(address));
	return address != NULL;
}

/* Looks up all six exports, each reported to found; true when all are there. */
static bool lookUpStickwire(HMODULE library, Stickwire * stickwire, ExportFoundFunc found) {
	bool all = true;

	all = lookUpExport(library, "JNI_OnLoad", &stickwire->onLoad, found) && all;
	all = lookUpExport(library, NATIVE_PREFIX "init", &stickwire->init, found) && all;
	all = lookUpExport(library, NATIVE_PREFIX "shutdown", &stickwire->shutdown, found) && all;
	all = lookUpExport(library, NATIVE_PREFIX "numDevices", &stickwire->numDevices, found) && all;
	all = lookUpExport(library, NATIVE_PREFIX "detectDevices", &stickwire->detectDevices, found) && all;
	all = lookUpExport(library, NATIVE_PREFIX "processEvents", &stickwire->processEvents, found) && all;
	return all;
}

#endif
