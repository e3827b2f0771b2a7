/*
 * Runs stickwire64.dll on Windows (here: under wine) the way a Java virtual
 * machine would: LoadLibrary, the six exports by name, and the strict fake
 * JavaVM / JNIEnv of the native tests (fake_jvm.h), which records every call
 * the bridge makes; any breach of a JNI rule fails the run.
 *
 *   wine_smoke.exe real      wine's own XInput with no controllers: no Java call
 *   wine_smoke.exe no-class  FindClass fails: JNI_OnLoad returns JNI_ERR
 *   wine_smoke.exe scripted  the scripted xinput9_1_0.dll beside the program:
 *                            attach, buttons, axes and removal reach Java
 *   wine_smoke.exe threads   calls from a second Windows thread are refused
 *   wine_smoke.exe device-natives
 *                            the jar's NativeGamepad with the device natives:
 *                            they are bound and describe the scripted pad
 *   wine_smoke.exe rumble    the rumble natives drive the scripted pad's
 *                            motors; its time, a stop, an unplug, shutdown
 *                            and unloading the DLL each stop them
 *
 * Every other run loads for a NativeGamepad with just the five natives, as
 * an application's own class may have.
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

#include <string>

#include "fake_jvm.h"
#include "program_checks.h"
#include "stickwire_dll.h"
#include "stickwire_callbacks.h"

/* ---- Java calls ---- */

static FakeJvm * jvm = NULL;

/* Floats are compared closely, not exactly: only the scaling's rounding may differ. */
static bool sameCall(const Upcall & expected, const Upcall & actual) {
	if (expected.method != actual.method || expected.ints != actual.ints
			|| expected.floats.size() != actual.floats.size()) {
		return false;
	}
	for (size_t index = 0; index < expected.floats.size(); index++) {
		if (fabs(expected.floats[index] - actual.floats[index]) > 1e-6) {
			return false;
		}
	}
	return true;
}

/* Compares the Java calls made since the last step with the expected ones, then forgets them. */
static void expectJavaCalls(const char * step, const Upcalls & expected) {
	bool same = jvm->upcalls.size() == expected.size();

	for (size_t index = 0; same && index < expected.size(); index++) {
		same = sameCall(expected[index], jvm->upcalls[index]);
	}
	if (same) {
		printf("ok: %s: %u Java call(s) as expected\n", step, (unsigned) expected.size());
	} else {
		printf("FAIL: %s: Java calls differ\n", step);
		printf("  expected %u:\n", (unsigned) expected.size());
		for (const Upcall & call : expected) {
			printf("    %s\n", describeUpcall(call).c_str());
		}
		printf("  actual %u:\n", (unsigned) jvm->upcalls.size());
		for (const Upcall & call : jvm->upcalls) {
			printf("    %s\n", describeUpcall(call).c_str());
		}
		failures++;
	}
	jvm->upcalls.clear();
}

/* ---- the DLL ---- */

/* Prints whether the DLL has one export, as one check. */
static void checkExport(const char * name, bool found) {
	char what[160];

	snprintf(what, sizeof(what), "stickwire64.dll exports %s", name);
	check(found, what);
}

/* Loads the DLL from beside the program and finds all six exports. */
static bool loadStickwire(Stickwire * stickwire) {
	HMODULE library = LoadLibraryA("stickwire64.dll");

	if (library == NULL) {
		printf("FAIL: LoadLibrary(stickwire64.dll) failed, error %lu\n", (unsigned long) GetLastError());
		failures++;
		return false;
	}
	check(true, "LoadLibrary(stickwire64.dll)");
	return lookUpStickwire(library, stickwire, checkExport);
}

/* The scripted XInput's control entry, present only in our own xinput9_1_0.dll. */
typedef void (* SetPadFunc)(DWORD userIndex, BOOL connected, const XINPUT_GAMEPAD * gamepad);

/* The xinput9_1_0.dll that stickwire64.dll's imports were bound to, asked
   for the script's control entry. */
static SetPadFunc findScriptControl(void) {
	HMODULE xinput = GetModuleHandleA("xinput9_1_0.dll");

	if (xinput == NULL) {
		return NULL;
	}
	FARPROC setPad = GetProcAddress(xinput, "XInputScript_setPad");
	return reinterpret_cast<SetPadFunc>(reinterpret_cast<void *>(setPad));
}

/* JNI_OnLoad with a good VM: version 1.6, the five callbacks looked up once
   each, then the ten device natives, bound where the class declares them. */
static bool checkOnLoad(const Stickwire * stickwire) {
	jint version = stickwire->onLoad(jvm->vm(), NULL);

	checkNumber("JNI_OnLoad result", JNI_VERSION_1_6, version);
	checkNumber("FindClass calls in JNI_OnLoad", 1, (long long) jvm->findClassNames.size());
	checkNumber("GetStaticMethodID calls in JNI_OnLoad", 5 + 10, (long long) jvm->lookups.size());
	checkNumber("device natives bound", jvm->declaresDeviceNatives ? 10 : 0,
		(long long) jvm->registered.size());
	check(!jvm->pending(), "no exception left pending by JNI_OnLoad");
	for (size_t index = 0; index < jvm->lookups.size() && index < 5; index++) {
		char what[160];

		snprintf(what, sizeof(what), "lookup %u is %s", (unsigned) index, stickwireCallbacks[index].name);
		check(jvm->lookups[index].name == stickwireCallbacks[index].name && jvm->lookups[index].id != NULL,
			what);
	}
	return version == JNI_VERSION_1_6;
}

/* A VM whose FindClass fails: the load must be refused before anything else is asked. */
static void runNoClass(const Stickwire * stickwire) {
	jvm->findClassFails = true;
	checkNumber("JNI_OnLoad result without the class", JNI_ERR, stickwire->onLoad(jvm->vm(), NULL));
	check(jvm->pending(), "NoClassDefFoundError left pending for System.load");
	checkNumber("NewGlobalRef calls", 0, jvm->newGlobalRefs);
	checkNumber("GetStaticMethodID calls", 0, (long long) jvm->lookups.size());
	expectJavaCalls("JNI_OnLoad without the class", {});
	jvm->returnToJava();
}

/* Wine's own XInput sees no controller: the whole life cycle makes no Java call. */
static void runReal(const Stickwire * stickwire) {
	JNIEnv * env = jvm->env();

	check(findScriptControl() == NULL, "xinput9_1_0.dll is wine's own, not the script");
	if (!checkOnLoad(stickwire)) {
		return;
	}
	stickwire->init(env, NULL);
	expectJavaCalls("init", {});
	checkNumber("numDevices after init", 0, stickwire->numDevices(env, NULL));
	stickwire->detectDevices(env, NULL);
	expectJavaCalls("detectDevices", {});
	stickwire->processEvents(env, NULL);
	expectJavaCalls("processEvents", {});
	checkNumber("numDevices after processEvents", 0, stickwire->numDevices(env, NULL));
	stickwire->shutdown(env, NULL);
	checkNumber("DeleteGlobalRef calls after shutdown", 1, jvm->deleteGlobalRefs);
	checkNumber("numDevices after shutdown", 0, stickwire->numDevices(env, NULL));
	stickwire->processEvents(env, NULL);
	expectJavaCalls("processEvents after shutdown", {});
}

/* A pad at user index 1 is plugged in, pressed, moved, released and unplugged. */
static void runScripted(const Stickwire * stickwire) {
	SetPadFunc setPad = findScriptControl();
	JNIEnv * env = jvm->env();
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

	stickwire->init(env, NULL);
	expectJavaCalls("init with a pad at user index 1", { attachCall(0, 14, 6) });
	checkNumber("numDevices after init", 1, stickwire->numDevices(env, NULL));

	stickwire->processEvents(env, NULL);
	expectJavaCalls("processEvents without a change", {});

	pad.wButtons = XINPUT_GAMEPAD_A;
	setPad(1, TRUE, &pad);
	stickwire->processEvents(env, NULL);
	expectJavaCalls("processEvents after pressing A", { downCall(0, 10) });

	/* Buttons are reported before axes; the floats must survive the va_list. */
	pad.wButtons = 0;
	pad.sThumbLX = -32768;
	pad.bLeftTrigger = 255;
	setPad(1, TRUE, &pad);
	stickwire->processEvents(env, NULL);
	expectJavaCalls("processEvents after releasing A, stick left, trigger pulled", {
		upCall(0, 10),
		axisCall(0, 0, -32768.0f / 32767.0f, 0),
		axisCall(0, 4, 1, 0),
	});

	setPad(1, FALSE, &pad);
	stickwire->processEvents(env, NULL);
	expectJavaCalls("processEvents after unplugging", { removeCall(0) });
	checkNumber("numDevices after unplugging", 0, stickwire->numDevices(env, NULL));

	stickwire->detectDevices(env, NULL);
	expectJavaCalls("detectDevices after unplugging", {});
	stickwire->shutdown(env, NULL);
	checkNumber("DeleteGlobalRef calls after shutdown", 1, jvm->deleteGlobalRefs);
}

typedef jint (JNICALL * BackendNative)(JNIEnv *, jclass);
typedef jstring (JNICALL * NameNative)(JNIEnv *, jclass, jint);
typedef jint (JNICALL * CodeNative)(JNIEnv *, jclass, jint, jint);

/* The device natives of the jar's class on the pad at user index 2. */
static void runDeviceNatives(const Stickwire * stickwire) {
	SetPadFunc setPad = findScriptControl();
	JNIEnv * env = jvm->env();
	XINPUT_GAMEPAD pad;

	check(setPad != NULL, "xinput9_1_0.dll is the script beside the program");
	if (setPad == NULL) {
		return;
	}
	memset(&pad, 0, sizeof(pad));
	setPad(2, TRUE, &pad);
	jvm->declaresDeviceNatives = true;
	if (!checkOnLoad(stickwire) || jvm->registered.size() != 10) {
		return;
	}
	stickwire->init(env, NULL);
	expectJavaCalls("init with a pad at user index 2", { attachCall(0, 14, 6) });
	checkNumber("backend", 1, jvm->native<BackendNative>("backend")(env, NULL));
	check(jvm->takeString(jvm->native<NameNative>("deviceName")(env, NULL, 0)) == "XInput Gamepad",
		"deviceName is the record's description");
	checkNumber("buttonCode of button 10 (A)", XINPUT_GAMEPAD_A,
		jvm->native<CodeNative>("buttonCode")(env, NULL, 0, 10));
	checkNumber("axisCode of axis 5 (right trigger)", 5,
		jvm->native<CodeNative>("axisCode")(env, NULL, 0, 5));
	checkNumber("buttonCode of a device not listed", -1,
		jvm->native<CodeNative>("buttonCode")(env, NULL, 1, 0));
	stickwire->shutdown(env, NULL);
}

typedef jboolean (JNICALL * CanRumbleNative)(JNIEnv *, jclass, jint);
typedef jboolean (JNICALL * RumbleNative)(JNIEnv *, jclass, jint, jint, jint, jint);
typedef DWORD (* MotorsFunc)(DWORD userIndex);

/* The rumble natives on the pad at user index 0 (device 0, then 1 after a re-plug). */
static void runRumble(const Stickwire * stickwire) {
	SetPadFunc setPad = findScriptControl();
	/* Our own reference, so that the script and its motors outlive stickwire64.dll. */
	HMODULE xinput = LoadLibraryA("xinput9_1_0.dll");
	MotorsFunc motors = reinterpret_cast<MotorsFunc>(
		reinterpret_cast<void *>(GetProcAddress(xinput, "XInputScript_motors")));
	JNIEnv * env = jvm->env();
	XINPUT_GAMEPAD pad;

	check(setPad != NULL && motors != NULL, "xinput9_1_0.dll is the script beside the program");
	if (setPad == NULL || motors == NULL) {
		return;
	}
	memset(&pad, 0, sizeof(pad));
	setPad(0, TRUE, &pad);
	jvm->declaresDeviceNatives = true;
	if (!checkOnLoad(stickwire) || jvm->registered.size() != 10) {
		return;
	}
	CanRumbleNative canRumble = jvm->native<CanRumbleNative>("deviceCanRumble");
	RumbleNative rumble = jvm->native<RumbleNative>("deviceRumble");
	stickwire->init(env, NULL);
	expectJavaCalls("init with a pad at user index 0", { attachCall(0, 14, 6) });
	checkNumber("canRumble of the pad", JNI_TRUE, canRumble(env, NULL, 0));
	checkNumber("canRumble of a device not listed", JNI_FALSE, canRumble(env, NULL, 1));

	checkNumber("rumble taken", JNI_TRUE, rumble(env, NULL, 0, 65535, 4096, 60000));
	checkNumber("left (low) and right (high) motor speeds", 0xFFFF1000, motors(0));
	checkNumber("a second rumble replaces the first", JNI_TRUE, rumble(env, NULL, 0, 1, 2, 60000));
	checkNumber("speeds of the second rumble", 0x00010002, motors(0));
	stickwire->processEvents(env, NULL);
	checkNumber("still running before its time", 0x00010002, motors(0));
	checkNumber("a duration of 0 stops", JNI_TRUE, rumble(env, NULL, 0, 65535, 65535, 0));
	checkNumber("speeds after the stop", 0, motors(0));

	rumble(env, NULL, 0, 300, 400, 1);
	Sleep(20);
	checkNumber("running until the next call after its time", 0x012C0190, motors(0));
	stickwire->processEvents(env, NULL);
	checkNumber("stopped by the first processEvents after its time", 0, motors(0));
	rumble(env, NULL, 0, 300, 400, 1);
	Sleep(20);
	stickwire->detectDevices(env, NULL);
	checkNumber("stopped by the first detectDevices after its time", 0, motors(0));

	rumble(env, NULL, 0, 500, 600, 60000);
	setPad(0, FALSE, &pad);
	stickwire->processEvents(env, NULL);
	expectJavaCalls("processEvents after unplugging", { removeCall(0) });
	checkNumber("rumble of a removed device is refused", JNI_FALSE, rumble(env, NULL, 0, 1, 1, 100));
	setPad(0, TRUE, &pad);
	stickwire->detectDevices(env, NULL);
	expectJavaCalls("detectDevices after plugging in again", { attachCall(1, 14, 6) });
	checkNumber("the pad back is still", 0, motors(0));

	rumble(env, NULL, 1, 700, 800, 60000);
	stickwire->shutdown(env, NULL);
	checkNumber("shutdown stops the motors", 0, motors(0));

	stickwire->init(env, NULL);
	expectJavaCalls("init again", { attachCall(2, 14, 6) });
	rumble(env, NULL, 2, 900, 1000, 60000);
	checkNumber("running before the unload", 900u << 16 | 1000u, motors(0));
	/* An application that ends without shutdown: the DLL goes, the motors stop. */
	HMODULE library = GetModuleHandleA("stickwire64.dll");
	check(library != NULL && FreeLibrary(library), "FreeLibrary(stickwire64.dll)");
	checkNumber("unloading the DLL stops the motors", 0, motors(0));
	FreeLibrary(xinput);
}

/* Each native called from thread 1 while thread 0 owns the library. */
static void callEachNative(const Stickwire * stickwire, JNIEnv * env, jint * numDevices) {
	stickwire->init(env, NULL);
	jvm->returnToJava();
	stickwire->shutdown(env, NULL);
	jvm->returnToJava();
	*numDevices = stickwire->numDevices(env, NULL);
	jvm->returnToJava();
	stickwire->detectDevices(env, NULL);
	jvm->returnToJava();
	stickwire->processEvents(env, NULL);
	jvm->returnToJava();
}

/* True when exceptions [first, first + count) are IllegalStateExceptions thrown on thread. */
static bool refusedOn(size_t first, size_t count, int thread) {
	if (jvm->thrown.size() != first + count) {
		return false;
	}
	for (size_t index = first; index < first + count; index++) {
		const Thrown & thrown = jvm->thrown[index];
		if (thrown.className != "java/lang/IllegalStateException" || thrown.thread != thread
				|| thrown.message.find("thread that called init") == std::string::npos) {
			return false;
		}
	}
	return true;
}

/* The thread rule in the DLL as built for Windows: a call from a second
   thread is refused, ownership moves with init after shutdown, and a new
   thread that gets the JNIEnv of an owner that has ended is still refused. */
static void runThreads(const Stickwire * stickwire) {
	jint numDevices = -1;

	if (!checkOnLoad(stickwire)) {
		return;
	}
	stickwire->init(jvm->env(), NULL);
	jvm->runOnThread(1, [&](JNIEnv * env) { callEachNative(stickwire, env, &numDevices); });
	check(refusedOn(0, 5, 1), "each native from a second thread throws IllegalStateException there");
	checkNumber("numDevices from a second thread", 0, numDevices);
	check(!jvm->pending(), "no exception on the owner's thread");
	stickwire->shutdown(jvm->env(), NULL);
	checkNumber("DeleteGlobalRef calls after the owner's shutdown", 1, jvm->deleteGlobalRefs);

	jvm->runOnThread(1, [&](JNIEnv * env) {
		stickwire->init(env, NULL);
		stickwire->processEvents(env, NULL);
	});
	check(refusedOn(5, 0, 1), "after shutdown a second thread may init and call");
	jvm->runOnThread(1, [&](JNIEnv * env) { stickwire->processEvents(env, NULL); });
	check(refusedOn(5, 1, 1), "a new thread with the ended owner's JNIEnv is refused");
	expectJavaCalls("the thread runs over wine's XInput", {});
}

int main(int argc, char ** argv) {
	static const char * const modes[] = {
		"real", "no-class", "scripted", "threads", "device-natives", "rumble",
	};
	static void (* const runs[])(const Stickwire *) = {
		runReal, runNoClass, runScripted, runThreads, runDeviceNatives, runRumble,
	};
	Stickwire stickwire;
	const char * mode = argc > 1 ? argv[1] : "";
	int run = -1;

	setvbuf(stdout, NULL, _IONBF, 0);
	for (int index = 0; index < 6; index++) {
		if (strcmp(mode, modes[index]) == 0) {
			run = index;
		}
	}
	if (run < 0) {
		printf("usage: wine_smoke.exe real|no-class|scripted|threads|device-natives|rumble\n");
		return 2;
	}
	FakeJvm fake;
	jvm = &fake;
	if (loadStickwire(&stickwire)) {
		runs[run](&stickwire);
	}
	for (const std::string & what : fake.violations) {
		printf("FAIL: JNI misuse: %s\n", what.c_str());
		failures++;
	}
	jvm = NULL;
	if (failures != 0) {
		printf("%d check(s) failed\n", failures);
		return 1;
	}
	printf("all checks passed (%s)\n", mode);
	return 0;
}
