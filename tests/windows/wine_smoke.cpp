/*
 * Runs stickwire64.dll on Windows (here: under wine) the way a Java virtual
 * machine would: LoadLibrary, the six exports by name, and a JavaVM / JNIEnv
 * of our own whose function tables record every call the bridge makes. Only
 * the slots the bridge needs are implemented; any other slot records an
 * unexpected call and fails the run.
 *
 *   wine_smoke.exe real      wine's own XInput with no controllers: no Java call
 *   wine_smoke.exe no-class  FindClass fails: JNI_OnLoad returns JNI_ERR
 *   wine_smoke.exe scripted  the scripted xinput9_1_0.dll beside the program:
 *                            attach, buttons, axes and removal reach Java
 *
 * Prints one line per check and exits non-zero when any check fails.
 */
#include <windows.h>
#include <xinput.h>

#include <jni.h>

#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#define NATIVE_GAMEPAD_CLASS "com/corvanite/input/gamepad/NativeGamepad"
#define MAX_RECORDED_CALLS 64
#define MAX_CALL_ARGUMENTS 4

/* ---- checks ---- */

static int failures = 0;

/* Prints one check's outcome; a failure is counted for the exit status. */
static void check(bool passed, const char * what) {
	printf("%s: %s\n", passed ? "ok" : "FAIL", what);
	if (!passed) {
		failures++;
	}
}

/* Compares two numbers and prints both when they differ. */
static void checkNumber(const char * what, long long expected, long long actual) {
	if (expected == actual) {
		printf("ok: %s = %lld\n", what, actual);
	} else {
		printf("FAIL: %s: expected %lld, got %lld\n", what, expected, actual);
		failures++;
	}
}

/* ---- the fake virtual machine ---- */

/* What GetStaticMethodID hands out: the method identifier points at one of these. */
struct FakeMethod {
	const char * name;
	const char * signature;
	int lookups;
};

static FakeMethod fakeMethods[] = {
	{ "deviceAttachCallback", "(III)V", 0 },
	{ "deviceRemoveCallback", "(I)V", 0 },
	{ "buttonDownCallback", "(II)V", 0 },
	{ "buttonUpCallback", "(II)V", 0 },
	{ "axisMovedCallback", "(IIFF)V", 0 }
};
#define NUM_FAKE_METHODS (sizeof(fakeMethods) / sizeof(fakeMethods[0]))

/* One CallStaticVoidMethodV, its arguments decoded by the method's signature
   (ints as jint, floats as the double they were promoted to). */
struct JavaCall {
	const FakeMethod * method;
	int numArguments;
	double arguments[MAX_CALL_ARGUMENTS];
};

static JavaCall javaCalls[MAX_RECORDED_CALLS];
static int numJavaCalls = 0;

static char localClassObject;
static char globalClassObject;
static jclass const localClass = (jclass) &localClassObject;
static jclass const globalClass = (jclass) &globalClassObject;

static bool findClassFails = false;
static int findClassCalls = 0;
static int newGlobalRefCalls = 0;
static int deleteGlobalRefCalls = 0;
static int getStaticMethodIDCalls = 0;
static int unexpectedCalls = 0;
static int misuses = 0;

static JNINativeInterface_ nativeTable;
static JNIInvokeInterface_ invokeTable;
static JNIEnv fakeEnv;
static JavaVM fakeVm;

/* A bridge call that breaks a JNI rule: reported at once and counted. */
static void misuse(const char * what) {
	printf("FAIL: JNI misuse: %s\n", what);
	misuses++;
}

/* Any table slot the bridge has no business calling. Variadic so that one
   signature can stand in for every slot; the Win64 convention allows it. */
template <size_t Slot, bool InvokeTable>
static void * unexpectedSlot(void *, ...) {
	printf("FAIL: unexpected call of %s slot %u\n", InvokeTable ? "JavaVM" : "JNIEnv", (unsigned) Slot);
	unexpectedCalls++;
	return NULL;
}

typedef void * (* AnySlot)(void *, ...);

/* Fills a whole function table with distinct unexpected-call slots. */
template <bool InvokeTable, typename Table, size_t... Slots>
static void fillUnexpected(Table * table, std::index_sequence<Slots...>) {
	static_assert(sizeof(Table) == sizeof...(Slots) * sizeof(AnySlot), "a JNI table is an array of pointers");
	AnySlot slots[] = { unexpectedSlot<Slots, InvokeTable>... };
	memcpy(table, slots, sizeof(slots));
}

/* The bridge asks for version 1.6 from the one attached thread. */
static jint JNICALL fakeGetEnv(JavaVM * vm, void ** penv, jint version) {
	if (vm != &fakeVm) {
		misuse("GetEnv on another JavaVM");
	}
	if (version != JNI_VERSION_1_6) {
		*penv = NULL;
		return JNI_EVERSION;
	}
	*penv = &fakeEnv;
	return JNI_OK;
}

/* Hands out the local class reference, or fails like a missing class. */
static jclass JNICALL fakeFindClass(JNIEnv * env, const char * name) {
	(void) env;
	findClassCalls++;
	if (strcmp(name, NATIVE_GAMEPAD_CLASS) != 0) {
		misuse("FindClass of a class other than " NATIVE_GAMEPAD_CLASS);
		return NULL;
	}
	return findClassFails ? NULL : localClass;
}

/* Turns the local class reference into the global one. */
static jobject JNICALL fakeNewGlobalRef(JNIEnv * env, jobject object) {
	(void) env;
	newGlobalRefCalls++;
	if (object != localClass) {
		misuse("NewGlobalRef of an object FindClass did not return");
		return NULL;
	}
	return globalClass;
}

/* Only the local class reference can be given back here. */
static void JNICALL fakeDeleteLocalRef(JNIEnv * env, jobject object) {
	(void) env;
	if (object != localClass) {
		misuse("DeleteLocalRef of an object that is not the local class reference");
	}
}

/* Releasing the global reference twice would be a real error in a VM. */
static void JNICALL fakeDeleteGlobalRef(JNIEnv * env, jobject object) {
	(void) env;
	deleteGlobalRefCalls++;
	if (object != globalClass) {
		misuse("DeleteGlobalRef of an object that is not the global class reference");
	}
	if (deleteGlobalRefCalls > newGlobalRefCalls) {
		misuse("DeleteGlobalRef more often than NewGlobalRef");
	}
}

/* Resolves the five callbacks by name and signature, like a class that declares them. */
static jmethodID JNICALL fakeGetStaticMethodID(JNIEnv * env, jclass clazz, const char * name, const char * signature) {
	(void) env;
	getStaticMethodIDCalls++;
	if (clazz != globalClass) {
		misuse("GetStaticMethodID on a class reference other than the global one");
	}
	for (size_t index = 0; index < NUM_FAKE_METHODS; index++) {
		if (strcmp(fakeMethods[index].name, name) == 0 && strcmp(fakeMethods[index].signature, signature) == 0) {
			fakeMethods[index].lookups++;
			return (jmethodID) &fakeMethods[index];
		}
	}
	printf("FAIL: GetStaticMethodID of an unknown method %s %s\n", name, signature);
	misuses++;
	return NULL;
}

/* Records one Java callback, reading the arguments as the VM would from the signature. */
static void JNICALL fakeCallStaticVoidMethodV(JNIEnv * env, jclass clazz, jmethodID methodID, va_list args) {
	const FakeMethod * method = (const FakeMethod *) methodID;
	JavaCall call;
	bool known = false;

	(void) env;
	if (clazz != globalClass) {
		misuse("CallStaticVoidMethodV on a class reference other than the global one");
	}
	for (size_t index = 0; index < NUM_FAKE_METHODS; index++) {
		known = known || method == &fakeMethods[index];
	}
	if (!known) {
		misuse("CallStaticVoidMethodV with a method identifier GetStaticMethodID did not return");
		return;
	}
	memset(&call, 0, sizeof(call));
	call.method = method;
	for (const char * type = method->signature + 1; *type != ')'; type++) {
		if (*type == 'I') {
			call.arguments[call.numArguments++] = va_arg(args, jint);
		} else {
			call.arguments[call.numArguments++] = va_arg(args, double);
		}
	}
	if (numJavaCalls < MAX_RECORDED_CALLS) {
		javaCalls[numJavaCalls] = call;
	}
	numJavaCalls++;
}

/* No Java code runs here, so no exception is ever pending. */
static jboolean JNICALL fakeExceptionCheck(JNIEnv * env) {
	(void) env;
	return JNI_FALSE;
}

/* Builds the two function tables: unexpected everywhere but the bridge's slots. */
static void setUpFakeVm(void) {
	fillUnexpected<false>(&nativeTable, std::make_index_sequence<sizeof(nativeTable) / sizeof(AnySlot)>());
	fillUnexpected<true>(&invokeTable, std::make_index_sequence<sizeof(invokeTable) / sizeof(AnySlot)>());
	invokeTable.GetEnv = fakeGetEnv;
	nativeTable.FindClass = fakeFindClass;
	nativeTable.NewGlobalRef = fakeNewGlobalRef;
	nativeTable.DeleteLocalRef = fakeDeleteLocalRef;
	nativeTable.DeleteGlobalRef = fakeDeleteGlobalRef;
	nativeTable.GetStaticMethodID = fakeGetStaticMethodID;
	nativeTable.CallStaticVoidMethodV = fakeCallStaticVoidMethodV;
	nativeTable.ExceptionCheck = fakeExceptionCheck;
	fakeEnv.functions = &nativeTable;
	fakeVm.functions = &invokeTable;
}

/* ---- expected Java calls ---- */

struct ExpectedCall {
	const char * method;
	int numArguments;
	double arguments[MAX_CALL_ARGUMENTS];
};

/* Prints a recorded call as name(arguments). */
static void printCall(const char * prefix, const char * method, int numArguments, const double * arguments) {
	printf("%s%s(", prefix, method);
	for (int index = 0; index < numArguments; index++) {
		printf(index == 0 ? "%.9g" : ", %.9g", arguments[index]);
	}
	printf(")\n");
}

/* Compares the Java calls made since the last step with the expected ones, then forgets them. */
static void expectJavaCalls(const char * step, const ExpectedCall * expected, int numExpected) {
	bool same = numJavaCalls == numExpected;

	for (int index = 0; same && index < numExpected; index++) {
		const JavaCall * call = &javaCalls[index];

		same = strcmp(call->method->name, expected[index].method) == 0 && call->numArguments == expected[index].numArguments;
		for (int argument = 0; same && argument < call->numArguments; argument++) {
			/* Floats are compared closely, not exactly: only the scaling's rounding may differ. */
			same = fabs(call->arguments[argument] - expected[index].arguments[argument]) <= 1e-6;
		}
	}
	if (same) {
		printf("ok: %s: %d Java call(s) as expected\n", step, numExpected);
	} else {
		printf("FAIL: %s: Java calls differ\n", step);
		printf("  expected %d:\n", numExpected);
		for (int index = 0; index < numExpected; index++) {
			printCall("    ", expected[index].method, expected[index].numArguments, expected[index].arguments);
		}
		printf("  actual %d:\n", numJavaCalls);
		for (int index = 0; index < numJavaCalls && index < MAX_RECORDED_CALLS; index++) {
			printCall("    ", javaCalls[index].method->name, javaCalls[index].numArguments, javaCalls[index].arguments);
		}
		failures++;
	}
	numJavaCalls = 0;
}

/* ---- the DLL ---- */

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

/* GetProcAddress's generic result, converted to the function type the caller knows. */
template <typename Func>
static bool lookUpExport(HMODULE library, const char * name, Func * func) {
	FARPROC address = GetProcAddress(library, name);
	char what[160];

	snprintf(what, sizeof(what), "stickwire64.dll exports %s", name);
	check(address != NULL, what);
	*func = reinterpret_cast<Func>(reinterpret_cast<void *>(address));
	return address != NULL;
}

/* Loads the DLL from beside the program and finds all six exports. */
static bool loadStickwire(Stickwire * stickwire) {
	HMODULE library = LoadLibraryA("stickwire64.dll");
	bool found = true;

	if (library == NULL) {
		printf("FAIL: LoadLibrary(stickwire64.dll) failed, error %lu\n", (unsigned long) GetLastError());
		failures++;
		return false;
	}
	check(true, "LoadLibrary(stickwire64.dll)");
	found = lookUpExport(library, "JNI_OnLoad", &stickwire->onLoad) && found;
	found = lookUpExport(library, "Java_com_corvanite_input_gamepad_NativeGamepad_init", &stickwire->init) && found;
	found = lookUpExport(library, "Java_com_corvanite_input_gamepad_NativeGamepad_shutdown", &stickwire->shutdown) && found;
	found = lookUpExport(library, "Java_com_corvanite_input_gamepad_NativeGamepad_numDevices", &stickwire->numDevices) && found;
	found = lookUpExport(library, "Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices", &stickwire->detectDevices) && found;
	found = lookUpExport(library, "Java_com_corvanite_input_gamepad_NativeGamepad_processEvents", &stickwire->processEvents) && found;
	return found;
}

/* The scripted XInput's control entry, present only in our own xinput9_1_0.dll. */
typedef void (* SetPadFunc)(DWORD userIndex, BOOL connected, const XINPUT_GAMEPAD * gamepad);

/* The xinput9_1_0.dll that stickwire64.dll's imports were bound to, asked for the script's control entry. */
static SetPadFunc findScriptControl(void) {
	HMODULE xinput = GetModuleHandleA("xinput9_1_0.dll");

	if (xinput == NULL) {
		return NULL;
	}
	return reinterpret_cast<SetPadFunc>(reinterpret_cast<void *>(GetProcAddress(xinput, "XInputScript_setPad")));
}

/* JNI_OnLoad with a good VM: version 1.6 and the five callbacks looked up once each. */
static bool checkOnLoad(const Stickwire * stickwire) {
	jint version = stickwire->onLoad(&fakeVm, NULL);

	checkNumber("JNI_OnLoad result", JNI_VERSION_1_6, version);
	checkNumber("FindClass calls in JNI_OnLoad", 1, findClassCalls);
	for (size_t index = 0; index < NUM_FAKE_METHODS; index++) {
		char what[160];

		snprintf(what, sizeof(what), "lookups of %s %s", fakeMethods[index].name, fakeMethods[index].signature);
		checkNumber(what, 1, fakeMethods[index].lookups);
	}
	return version == JNI_VERSION_1_6;
}

/* A VM whose FindClass fails: the load must be refused before anything else is asked. */
static void runNoClass(const Stickwire * stickwire) {
	findClassFails = true;
	checkNumber("JNI_OnLoad result without the class", JNI_ERR, stickwire->onLoad(&fakeVm, NULL));
	checkNumber("NewGlobalRef calls", 0, newGlobalRefCalls);
	checkNumber("GetStaticMethodID calls", 0, getStaticMethodIDCalls);
	expectJavaCalls("JNI_OnLoad without the class", NULL, 0);
}

/* Wine's own XInput sees no controller: the whole life cycle makes no Java call. */
static void runReal(const Stickwire * stickwire) {
	check(findScriptControl() == NULL, "xinput9_1_0.dll is wine's own, not the script");
	if (!checkOnLoad(stickwire)) {
		return;
	}
	stickwire->init(&fakeEnv, globalClass);
	expectJavaCalls("init", NULL, 0);
	checkNumber("numDevices after init", 0, stickwire->numDevices(&fakeEnv, globalClass));
	stickwire->detectDevices(&fakeEnv, globalClass);
	expectJavaCalls("detectDevices", NULL, 0);
	stickwire->processEvents(&fakeEnv, globalClass);
	expectJavaCalls("processEvents", NULL, 0);
	checkNumber("numDevices after processEvents", 0, stickwire->numDevices(&fakeEnv, globalClass));
	stickwire->shutdown(&fakeEnv, globalClass);
	checkNumber("DeleteGlobalRef calls after shutdown", 1, deleteGlobalRefCalls);
	checkNumber("numDevices after shutdown", 0, stickwire->numDevices(&fakeEnv, globalClass));
	stickwire->processEvents(&fakeEnv, globalClass);
	expectJavaCalls("processEvents after shutdown", NULL, 0);
}

/* A pad at user index 1 is plugged in, pressed, moved, released and unplugged. */
static void runScripted(const Stickwire * stickwire) {
	SetPadFunc setPad = findScriptControl();
	XINPUT_GAMEPAD pad;

	check(setPad != NULL, "xinput9_1_0.dll is the script beside the program");
	if (setPad == NULL) {
		printf("  wine bound its own xinput9_1_0.dll; the run needs WINEDLLOVERRIDES=xinput9_1_0=n,b\n");
		return;
	}
	memset(&pad, 0, sizeof(pad));
	setPad(1, TRUE, &pad);
	if (!checkOnLoad(stickwire)) {
		return;
	}

	stickwire->init(&fakeEnv, globalClass);
	const ExpectedCall attached[] = { { "deviceAttachCallback", 3, { 0, 14, 6 } } };
	expectJavaCalls("init with a pad at user index 1", attached, 1);
	checkNumber("numDevices after init", 1, stickwire->numDevices(&fakeEnv, globalClass));

	stickwire->processEvents(&fakeEnv, globalClass);
	expectJavaCalls("processEvents without a change", NULL, 0);

	pad.wButtons = XINPUT_GAMEPAD_A;
	setPad(1, TRUE, &pad);
	stickwire->processEvents(&fakeEnv, globalClass);
	const ExpectedCall pressed[] = { { "buttonDownCallback", 2, { 0, 10 } } };
	expectJavaCalls("processEvents after pressing A", pressed, 1);

	/* Buttons are reported before axes; the floats must survive the va_list. */
	pad.wButtons = 0;
	pad.sThumbLX = -32768;
	pad.bLeftTrigger = 255;
	setPad(1, TRUE, &pad);
	stickwire->processEvents(&fakeEnv, globalClass);
	const ExpectedCall released[] = {
		{ "buttonUpCallback", 2, { 0, 10 } },
		{ "axisMovedCallback", 4, { 0, 0, -32768.0f / 32767.0f, 0 } },
		{ "axisMovedCallback", 4, { 0, 4, 1, 0 } }
	};
	expectJavaCalls("processEvents after releasing A, stick left, trigger pulled", released, 3);

	setPad(1, FALSE, &pad);
	stickwire->processEvents(&fakeEnv, globalClass);
	const ExpectedCall removed[] = { { "deviceRemoveCallback", 1, { 0 } } };
	expectJavaCalls("processEvents after unplugging", removed, 1);
	checkNumber("numDevices after unplugging", 0, stickwire->numDevices(&fakeEnv, globalClass));

	stickwire->detectDevices(&fakeEnv, globalClass);
	expectJavaCalls("detectDevices after unplugging", NULL, 0);
	stickwire->shutdown(&fakeEnv, globalClass);
	checkNumber("DeleteGlobalRef calls after shutdown", 1, deleteGlobalRefCalls);
}

int main(int argc, char ** argv) {
	Stickwire stickwire;
	const char * mode = argc > 1 ? argv[1] : "";

	setvbuf(stdout, NULL, _IONBF, 0);
	if (strcmp(mode, "real") != 0 && strcmp(mode, "no-class") != 0 && strcmp(mode, "scripted") != 0) {
		printf("usage: wine_smoke.exe real|no-class|scripted\n");
		return 2;
	}
	setUpFakeVm();
	if (loadStickwire(&stickwire)) {
		if (strcmp(mode, "no-class") == 0) {
			runNoClass(&stickwire);
		} else if (strcmp(mode, "real") == 0) {
			runReal(&stickwire);
		} else {
			runScripted(&stickwire);
		}
	}
	checkNumber("unexpected JNI table calls", 0, unexpectedCalls);
	checkNumber("JNI misuses", 0, misuses);
	if (failures != 0) {
		printf("%d check(s) failed\n", failures);
		return 1;
	}
	printf("all checks passed (%s)\n", mode);
	return 0;
}
