/*
 * The Java bridge: JNI entry points of com.corvanite.input.gamepad.NativeGamepad
 * and the adapters that turn Gamepad API notifications into static Java calls.
 *
 * Thread: the Java thread that calls init makes every later native call, and
 * all callbacks into Java are made on it.
 */
#include <jni.h>
#include <stdarg.h>
#include <stddef.h>

#include "Gamepad.h"
#include "Gamepad_private.h"

#define NATIVE_GAMEPAD_CLASS "com/corvanite/input/gamepad/NativeGamepad"

static JavaVM * jvm = NULL;
static jclass nativeGamepadClass = NULL;
static jmethodID jdeviceAttached = NULL;
static jmethodID jdeviceRemoved = NULL;
static jmethodID jbuttonDown = NULL;
static jmethodID jbuttonUp = NULL;
static jmethodID jaxisMove = NULL;

/* The current thread's environment, or null when it is not attached; never attaches. */
static JNIEnv * getThreadEnv(void) {
	JNIEnv * env = NULL;

	if (jvm == NULL || jvm->GetEnv((void **) &env, JNI_VERSION_1_6) != JNI_OK) {
		return NULL;
	}
	return env;
}

/* Calls one static callback of NativeGamepad. While a Java exception is
   pending no further call is made and the backends are told to hold back
   the rest, so that the exception reaches the Java caller of the native.
   Every upcall is followed by a check, whose result says whether the next
   upcall must look again first (the exception may since have been caught in
   Java); so an event costs one check. */
static void callJava(bool checkFirst, jmethodID methodID, va_list args) {
	JNIEnv * env;

	if (nativeGamepadClass == NULL) {
		return;
	}
	env = getThreadEnv();
	if (env == NULL) {
		return;
	}
	if (checkFirst && env->ExceptionCheck()) {
		Gamepad_deliveryHalted = true;
		return;
	}
	env->CallStaticVoidMethodV(nativeGamepadClass, methodID, args);
	Gamepad_deliveryHalted = env->ExceptionCheck() != JNI_FALSE;
}

static void invokeJavaCallback(jmethodID methodID, ...) {
	va_list args;

	va_start(args, methodID);
	callJava(Gamepad_deliveryHalted, methodID, args);
	va_end(args);
}

/* For a notification that can come straight from the run loop, outside any
   native call of this library, where Java code run by the windowing toolkit
   may have left an exception pending: always looks before calling. */
static void invokeJavaCallbackChecked(jmethodID methodID, ...) {
	va_list args;

	va_start(args, methodID);
	callJava(true, methodID, args);
	va_end(args);
}

static void deviceAttachCallback(struct Gamepad_device * device, void * context) {
	(void) context;
	invokeJavaCallback(jdeviceAttached, (jint) device->deviceID, (jint) device->numButtons, (jint) device->numAxes);
}

/* On HID a removal is reported straight from the run loop. */
static void deviceRemoveCallback(struct Gamepad_device * device, void * context) {
	(void) context;
	invokeJavaCallbackChecked(jdeviceRemoved, (jint) device->deviceID);
}

static void buttonDownCallback(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	(void) timestamp;
	(void) context;
	invokeJavaCallback(jbuttonDown, (jint) device->deviceID, (jint) buttonID);
}

static void buttonUpCallback(struct Gamepad_device * device, uint32_t buttonID, double timestamp, void * context) {
	(void) timestamp;
	(void) context;
	invokeJavaCallback(jbuttonUp, (jint) device->deviceID, (jint) buttonID);
}

/* Floats travel through the variable argument list promoted to double, as
   the ...V call functions expect for float parameters. */
static void axisMoveCallback(struct Gamepad_device * device, uint32_t axisID, float value, float lastValue, double timestamp, void * context) {
	(void) timestamp;
	(void) context;
	invokeJavaCallback(jaxisMove, (jint) device->deviceID, (jint) axisID, (double) value, (double) lastValue);
}

/* Takes a global reference to NativeGamepad; false with a Java exception pending on failure. */
static bool takeClassReference(JNIEnv * env) {
	jclass localClass = env->FindClass(NATIVE_GAMEPAD_CLASS);

	if (localClass == NULL) {
		return false;
	}
	nativeGamepadClass = (jclass) env->NewGlobalRef(localClass);
	env->DeleteLocalRef(localClass);
	return nativeGamepadClass != NULL;
}

static void releaseClassReference(JNIEnv * env) {
	if (nativeGamepadClass != NULL) {
		env->DeleteGlobalRef(nativeGamepadClass);
		nativeGamepadClass = NULL;
	}
}

/* Looks up the five callbacks; false with NoSuchMethodError pending when one is missing. */
static bool lookUpCallbacks(JNIEnv * env) {
	jdeviceAttached = env->GetStaticMethodID(nativeGamepadClass, "deviceAttachCallback", "(III)V");
	if (jdeviceAttached == NULL) {
		return false;
	}
	jdeviceRemoved = env->GetStaticMethodID(nativeGamepadClass, "deviceRemoveCallback", "(I)V");
	if (jdeviceRemoved == NULL) {
		return false;
	}
	jbuttonDown = env->GetStaticMethodID(nativeGamepadClass, "buttonDownCallback", "(II)V");
	if (jbuttonDown == NULL) {
		return false;
	}
	jbuttonUp = env->GetStaticMethodID(nativeGamepadClass, "buttonUpCallback", "(II)V");
	if (jbuttonUp == NULL) {
		return false;
	}
	jaxisMove = env->GetStaticMethodID(nativeGamepadClass, "axisMovedCallback", "(IIFF)V");
	return jaxisMove != NULL;
}

extern "C" {

/* A missing class or callback fails the load: the pending Java error is
   rethrown by System.loadLibrary, so nothing can crash later. */
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM * vm, void * reserved) {
	JNIEnv * env;

	(void) reserved;
	jvm = vm;
	env = getThreadEnv();
	if (env == NULL) {
		return JNI_ERR;
	}
	if (!takeClassReference(env)) {
		return JNI_ERR;
	}
	if (!lookUpCallbacks(env)) {
		releaseClassReference(env);
		return JNI_ERR;
	}
	return JNI_VERSION_1_6;
}

/* After a shutdown the class reference is taken again, so init works anew. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_init(JNIEnv * env, jobject unused) {
	(void) unused;
	Gamepad_deliveryHalted = false;
	if (nativeGamepadClass == NULL && !takeClassReference(env)) {
		return;
	}
	Gamepad_deviceAttachFunc(deviceAttachCallback, NULL);
	Gamepad_deviceRemoveFunc(deviceRemoveCallback, NULL);
	Gamepad_buttonDownFunc(buttonDownCallback, NULL);
	Gamepad_buttonUpFunc(buttonUpCallback, NULL);
	Gamepad_axisMoveFunc(axisMoveCallback, NULL);
	Gamepad_init();
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_shutdown(JNIEnv * env, jobject unused) {
	(void) unused;
	Gamepad_shutdown();
	releaseClassReference(env);
}

JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_numDevices(JNIEnv * env, jobject unused) {
	(void) env;
	(void) unused;
	return (jint) Gamepad_numDevices();
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices(JNIEnv * env, jobject unused) {
	(void) env;
	(void) unused;
	Gamepad_deliveryHalted = false;
	Gamepad_detectDevices();
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_processEvents(JNIEnv * env, jobject unused) {
	(void) env;
	(void) unused;
	Gamepad_deliveryHalted = false;
	Gamepad_processEvents();
}

}
