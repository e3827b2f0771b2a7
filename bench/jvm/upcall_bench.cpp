/*
 * Natives of the JVM benchmark class com.corvanite.input.gamepad.bench.UpcallBench,
 * built into a bench-only library together with the core (bridge and
 * registry), the XInput backend and its stand-in:
 *  - setUp and scriptFrame script the stand-in so that the next
 *    NativeGamepad.processEvents delivers a known set of changes;
 *  - bareFrame makes the same upcalls, with the same signatures and
 *    arguments, into the same NativeGamepad callbacks, doing only what any
 *    bridge must: GetEnv, CallStaticVoidMethodV and the check for a pending
 *    exception. It is the floor the end-to-end figure is compared with.
 */
#include <jni.h>
#include <stdarg.h>

#include "xinput_standin.h"

#define MODE_ONE_AXIS 0 /* one stick axis of controller 0 changes */
#define MODE_ALL 1      /* all 14 buttons and 6 axes of every controller change */

#define NUM_BUTTONS 14

static JavaVM * vm = NULL;
static jclass nativeGamepad = NULL;
static jmethodID buttonDown = NULL;
static jmethodID buttonUp = NULL;
static jmethodID axisMoved = NULL;
static int controllers = 0;

/* Raw positions of the two scripted states, and the values the backend reports for them. */
static const SHORT STICK_RAW[2] = {0, 16384};
static const BYTE TRIGGER_RAW[2] = {0, 128};

static float stickValue(int parity) {
	return (float) STICK_RAW[parity] / 32767.0f;
}

static float triggerValue(int parity) {
	return (float) TRIGGER_RAW[parity] / 255.0f;
}

/* One upcall the way a bridge must make it. */
static void upcall(jmethodID method, ...) {
	JNIEnv * env = NULL;
	va_list args;

	if (vm->GetEnv((void **) &env, JNI_VERSION_1_6) != JNI_OK) {
		return;
	}
	va_start(args, method);
	env->CallStaticVoidMethodV(nativeGamepad, method, args);
	va_end(args);
	if (env->ExceptionCheck()) {
		return;
	}
}

extern "C" {

/* Plugs in `count` idle controllers (call before NativeGamepad.init) and
   looks up the callbacks the bare loop calls. */
JNIEXPORT jboolean JNICALL Java_com_corvanite_input_gamepad_bench_UpcallBench_setUp(JNIEnv * env, jclass unused, jint count) {
	jclass found;

	(void) unused;
	XInputStandin_reset();
	controllers = count;
	for (int userIndex = 0; userIndex < count; userIndex++) {
		XInputStandin_connect((DWORD) userIndex);
	}
	if (env->GetJavaVM(&vm) != 0) {
		return JNI_FALSE;
	}
	found = env->FindClass("com/corvanite/input/gamepad/NativeGamepad");
	if (found == NULL) {
		return JNI_FALSE;
	}
	nativeGamepad = (jclass) env->NewGlobalRef(found);
	env->DeleteLocalRef(found);
	buttonDown = env->GetStaticMethodID(nativeGamepad, "buttonDownCallback", "(II)V");
	buttonUp = env->GetStaticMethodID(nativeGamepad, "buttonUpCallback", "(II)V");
	axisMoved = env->GetStaticMethodID(nativeGamepad, "axisMovedCallback", "(IIFF)V");
	return buttonDown != NULL && buttonUp != NULL && axisMoved != NULL ? JNI_TRUE : JNI_FALSE;
}

/* Puts the stand-in into state `parity` (0 or 1) of the mode, so that the
   next processEvents reports the change from the other state. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_bench_UpcallBench_scriptFrame(JNIEnv * env, jclass unused, jint mode, jint parity) {
	(void) env;
	(void) unused;
	if (mode == MODE_ONE_AXIS) {
		XInputStandin_setLeftStick(0, STICK_RAW[parity], 0);
		return;
	}
	for (int userIndex = 0; userIndex < controllers; userIndex++) {
		XINPUT_STATE state = XInputStandin_state((DWORD) userIndex);

		state.dwPacketNumber++;
		state.Gamepad.wButtons = parity ? 0xF3FF : 0;
		state.Gamepad.sThumbLX = STICK_RAW[parity];
		state.Gamepad.sThumbLY = STICK_RAW[parity];
		state.Gamepad.sThumbRX = STICK_RAW[parity];
		state.Gamepad.sThumbRY = STICK_RAW[parity];
		state.Gamepad.bLeftTrigger = TRIGGER_RAW[parity];
		state.Gamepad.bRightTrigger = TRIGGER_RAW[parity];
		XInputStandin_setState((DWORD) userIndex, &state);
	}
}

/* The upcalls processEvents makes after scriptFrame(mode, parity), in the
   same order with the same arguments; device IDs are 0 to controllers - 1
   (the first attachment of the process). */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_bench_UpcallBench_bareFrame(JNIEnv * env, jclass unused, jint mode, jint parity) {
	(void) env;
	(void) unused;
	if (mode == MODE_ONE_AXIS) {
		upcall(axisMoved, (jint) 0, (jint) 0, (double) stickValue(parity), (double) stickValue(parity ^ 1));
		return;
	}
	for (int deviceID = 0; deviceID < controllers; deviceID++) {
		for (int buttonID = 0; buttonID < NUM_BUTTONS; buttonID++) {
			upcall(parity ? buttonDown : buttonUp, (jint) deviceID, (jint) buttonID);
		}
		for (int axisID = 0; axisID < 4; axisID++) {
			upcall(axisMoved, (jint) deviceID, (jint) axisID, (double) stickValue(parity), (double) stickValue(parity ^ 1));
		}
		for (int axisID = 4; axisID < 6; axisID++) {
			upcall(axisMoved, (jint) deviceID, (jint) axisID, (double) triggerValue(parity), (double) triggerValue(parity ^ 1));
		}
	}
}

}
