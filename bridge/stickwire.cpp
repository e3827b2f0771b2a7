/*
 * The Java bridge: JNI entry points of com.corvanite.input.gamepad.NativeGamepad
 * and the adapters that turn Gamepad API notifications into static Java calls.
 *
 * Thread: the Java thread that calls init makes every later native call, and
 * all callbacks into Java are made on it. A call from any other thread while
 * the library is started throws IllegalStateException and changes nothing:
 * the backends keep no locks, and a second thread would race the first.
 * A call whose JNIEnv is null or not the calling thread's own (a native
 * thread calling an export directly) does nothing and makes no JNI call.
 */
#include <jni.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "Gamepad.h"
#include "Gamepad_describe.h"
#include "Gamepad_private.h"
#include "Gamepad_rumble.h"
#include "stickwire_callbacks.h"

#define NATIVE_GAMEPAD_CLASS "com/corvanite/input/gamepad/NativeGamepad"
#define LOADER_CLASS "com/corvanite/input/gamepad/StickwireLoader"

static JavaVM * jvm = NULL;
static jclass nativeGamepadClass = NULL;
static jmethodID jdeviceAttached = NULL;
static jmethodID jdeviceRemoved = NULL;
static jmethodID jbuttonDown = NULL;
static jmethodID jbuttonUp = NULL;
static jmethodID jaxisMove = NULL;

/* The library is started from init until shutdown, and owned by the thread
   that called init. That thread is marked in its own storage rather than
   remembered by its JNIEnv address or thread id: either may be handed to a
   thread created after the owner ended, and that thread must still be
   refused. The owner's calls cost one thread-local read; only the others
   look at the shared flag, which init claims atomically so that two threads
   starting at once cannot both own the library. The compiler's atomic
   built-ins (GCC and Clang, every deliverable's compiler) rather than
   std::atomic, whose out-of-line helpers an unoptimised build exports. */
static bool started = false;
static thread_local bool onOwnerThread = false;
/* The environment the owner's init came with, checked against the VM then.
   Any later call of the owner must come with it: a native called from C
   with a null or another thread's environment does nothing, as every
   other caller whose environment the VM does not vouch for. */
static thread_local JNIEnv * ownerEnv = NULL;

/* The owner's calls of init, detectDevices and processEvents under way. A
   shutdown from a callback inside one gives the library up only when the
   outermost returns: until then the owner is still running backend code. */
static unsigned ownerCallsUnderWay = 0;
static bool givenUpOnReturn = false;

#define THREAD_RULE "all NativeGamepad calls must come from the thread that called init"
/* What a call of one native from another thread is told. */
#define NATIVE_RULE(name) "NativeGamepad." name " from another thread: " THREAD_RULE

/* The current thread's environment, or null when it is not attached; never attaches. */
static JNIEnv * getThreadEnv(void) {
	JNIEnv * env = NULL;

	if (jvm == NULL || jvm->GetEnv((void **) &env, JNI_VERSION_1_6) != JNI_OK) {
		return NULL;
	}
	return env;
}

/* Whether env is the calling thread's own environment. A thread the VM does
   not know (a native thread calling an export directly), a null pointer or
   another thread's environment is not: with it no JNI call may be made. */
static bool isThreadEnv(JNIEnv * env) {
	return env != NULL && getThreadEnv() == env;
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

/* For the removal, which the HID backend tells even while delivery is
   halted (from inside the library's own run of the run loop): always looks
   before calling, whatever the halt flag says, so that no call is made with
   an exception pending. */
static void invokeJavaCallbackChecked(jmethodID methodID, ...) {
	va_list args;

	va_start(args, methodID);
	callJava(true, methodID, args);
	va_end(args);
}

static void deviceAttachCallback(struct Gamepad_device * device, void * context) {
	(void) context;
	invokeJavaCallback(jdeviceAttached, (jint) device->deviceID,
		(jint) device->numButtons, (jint) device->numAxes);
}

/* On HID a removal is told at once, from the run loop. */
static void deviceRemoveCallback(struct Gamepad_device * device, void * context) {
	(void) context;
	invokeJavaCallbackChecked(jdeviceRemoved, (jint) device->deviceID);
}

static void buttonDownCallback(struct Gamepad_device * device, uint32_t buttonID,
		double timestamp, void * context) {
	(void) timestamp;
	(void) context;
	invokeJavaCallback(jbuttonDown, (jint) device->deviceID, (jint) buttonID);
}

static void buttonUpCallback(struct Gamepad_device * device, uint32_t buttonID,
		double timestamp, void * context) {
	(void) timestamp;
	(void) context;
	invokeJavaCallback(jbuttonUp, (jint) device->deviceID, (jint) buttonID);
}

/* Floats travel through the variable argument list promoted to double, as
   the ...V call functions expect for float parameters. */
static void axisMoveCallback(struct Gamepad_device * device, uint32_t axisID,
		float value, float lastValue, double timestamp, void * context) {
	(void) timestamp;
	(void) context;
	invokeJavaCallback(jaxisMove, (jint) device->deviceID, (jint) axisID,
		(double) value, (double) lastValue);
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

/* Tells the jar's StickwireLoader that this library is being loaded on this
   thread, before NativeGamepad is looked up: that lookup runs NativeGamepad's
   initialiser, which then loads no copy of its own. An application's own
   classes may have no such loader or method; the error a failed lookup
   leaves is cleared, as for the optional natives. */
static void tellLoader(JNIEnv * env) {
	jclass loader = env->FindClass(LOADER_CLASS);
	jmethodID bridgeLoading;

	if (loader == NULL) {
		env->ExceptionClear();
		return;
	}
	bridgeLoading = env->GetStaticMethodID(loader, "bridgeLoading", "()V");
	if (bridgeLoading == NULL) {
		env->ExceptionClear();
	} else {
		env->CallStaticVoidMethod(loader, bridgeLoading);
		if (env->ExceptionCheck()) {
			env->ExceptionClear();
		}
	}
	env->DeleteLocalRef(loader);
}

/* Looks up the five callbacks; false with NoSuchMethodError pending when one is missing. */
static bool lookUpCallbacks(JNIEnv * env) {
	jmethodID * const ids[STICKWIRE_CALLBACK_COUNT] = {
		&jdeviceAttached, &jdeviceRemoved, &jbuttonDown, &jbuttonUp, &jaxisMove,
	};
	int index;

	for (index = 0; index < STICKWIRE_CALLBACK_COUNT; index++) {
		*ids[index] = env->GetStaticMethodID(nativeGamepadClass, stickwireCallbacks[index].name,
			stickwireCallbacks[index].signature);
		if (*ids[index] == NULL) {
			return false;
		}
	}
	return true;
}

/* Rare path: the class is looked up only when a call is refused. */
static void throwWrongThread(JNIEnv * env, const char * message) {
	jclass exceptionClass = env->FindClass("java/lang/IllegalStateException");

	if (exceptionClass == NULL) {
		return;
	}
	env->ThrowNew(exceptionClass, message);
	env->DeleteLocalRef(exceptionClass);
}

/* True when the caller owns the library and comes with its environment.
   Any other call does nothing: before init (and after shutdown) quietly,
   while another thread owns the library with IllegalStateException, and
   without any JNI call when the VM does not vouch for the environment. */
static bool fromOwner(JNIEnv * env, const char * message) {
	if (onOwnerThread) {
		return env == ownerEnv;
	}
	if (__atomic_load_n(&started, __ATOMIC_ACQUIRE) && isThreadEnv(env)) {
		throwWrongThread(env, message);
	}
	return false;
}

/* The owner calling init again keeps it; otherwise init claims the library
   for its thread, and fails with IllegalStateException when another thread
   holds it. An environment that is not the calling thread's claims nothing. */
static bool claimOwnership(JNIEnv * env, const char * message) {
	bool expected = false;

	if (onOwnerThread) {
		return env == ownerEnv;
	}
	if (!isThreadEnv(env)) {
		return false;
	}
	if (!__atomic_compare_exchange_n(&started, &expected, true, false,
			__ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
		throwWrongThread(env, message);
		return false;
	}
	onOwnerThread = true;
	ownerEnv = env;
	return true;
}

static void giveUpOwnership(void) {
	onOwnerThread = false;
	ownerEnv = NULL;
	__atomic_store_n(&started, false, __ATOMIC_RELEASE);
}

static void enterOwnerCall(void) {
	ownerCallsUnderWay++;
}

static void leaveOwnerCall(void) {
	ownerCallsUnderWay--;
	if (ownerCallsUnderWay == 0 && givenUpOnReturn) {
		givenUpOnReturn = false;
		giveUpOwnership();
	}
}

/* After a stop of the backend: at once, or when the owner's outermost call returns. */
static void giveUpOwnershipAfterStop(void) {
	if (ownerCallsUnderWay == 0) {
		giveUpOwnership();
	} else {
		givenUpOnReturn = true;
	}
}

/* ---- The optional natives: what a device is ---------------------------- */

/* The listed record with this identifier, or null. */
static struct Gamepad_device * listedDevice(jint deviceID) {
	uint32_t count = Gamepad_numDevices();
	uint32_t index;

	for (index = 0; index < count; index++) {
		struct Gamepad_device * device = Gamepad_deviceAtIndex(index);

		if (device != NULL && (jint) device->deviceID == deviceID) {
			return device;
		}
	}
	return NULL;
}

/* The owner's view of a listed device: null for another thread (which gets
   IllegalStateException while the library is started) or an unknown one. */
static struct Gamepad_device * ownersDevice(JNIEnv * env, jint deviceID, const char * message) {
	if (!fromOwner(env, message)) {
		return NULL;
	}
	return listedDevice(deviceID);
}

/* Decodes one UTF-8 sequence at text; each byte of a malformed one is a U+FFFD. */
static uint32_t decodeUtf8(const unsigned char * text, size_t * length) {
	static const uint32_t minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
	size_t count = text[0] < 0x80 ? 1 : text[0] < 0xC2 ? 0 : text[0] < 0xE0 ? 2
		: text[0] < 0xF0 ? 3 : text[0] < 0xF5 ? 4 : 0;
	uint32_t point;
	size_t i;

	*length = 1;
	if (count <= 1) {
		return count == 1 ? text[0] : 0xFFFD;
	}
	point = text[0] & (0x7F >> count);
	for (i = 1; i < count; i++) {
		if ((text[i] & 0xC0) != 0x80) {
			return 0xFFFD;
		}
		point = point << 6 | (text[i] & 0x3F);
	}
	if (point < minimum[count] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
		return 0xFFFD;
	}
	*length = count;
	return point;
}

/* A Java string from UTF-8. NewStringUTF takes modified UTF-8, in which
   characters beyond the BMP are written differently, so UTF-16 is built
   here. Null when memory runs out (NewString then leaves OutOfMemoryError pending). */
static jstring newJavaString(JNIEnv * env, const char * utf8) {
	const unsigned char * text = (const unsigned char *) utf8;
	size_t size = strlen(utf8);
	jchar * units = (jchar *) malloc((size + 1) * sizeof(jchar));
	jsize count = 0;
	jstring result;

	if (units == NULL) {
		return NULL;
	}
	while (*text != '\0') {
		size_t length;
		uint32_t point = decodeUtf8(text, &length);

		if (point >= 0x10000) {
			units[count++] = (jchar) (0xD800 + ((point - 0x10000) >> 10));
			units[count++] = (jchar) (0xDC00 + ((point - 0x10000) & 0x3FF));
		} else {
			units[count++] = (jchar) point;
		}
		text += length;
	}
	result = env->NewString(units, count);
	free(units);
	return result;
}

static jint JNICALL nativeBackend(JNIEnv * env, jclass unused) {
	(void) unused;
	if (!fromOwner(env, NATIVE_RULE("backend"))) {
		return 0;
	}
	return (jint) Gamepad_describeBackend();
}

static jstring JNICALL nativeDeviceName(JNIEnv * env, jclass unused, jint deviceID) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("deviceName"));

	(void) unused;
	if (device == NULL) {
		return NULL;
	}
	return newJavaString(env, device->description != NULL ? device->description : "");
}

static jint JNICALL nativeDeviceVendor(JNIEnv * env, jclass unused, jint deviceID) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("deviceVendor"));

	(void) unused;
	return device != NULL ? (jint) device->vendorID : 0;
}

static jint JNICALL nativeDeviceProduct(JNIEnv * env, jclass unused, jint deviceID) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("deviceProduct"));

	(void) unused;
	return device != NULL ? (jint) device->productID : 0;
}

static jint JNICALL nativeDeviceBus(JNIEnv * env, jclass unused, jint deviceID) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("deviceBus"));

	(void) unused;
	return device != NULL ? (jint) Gamepad_describeBus(device) : 0;
}

static jint JNICALL nativeDeviceVersion(JNIEnv * env, jclass unused, jint deviceID) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("deviceVersion"));

	(void) unused;
	return device != NULL ? (jint) Gamepad_describeVersion(device) : 0;
}

static jint JNICALL nativeButtonCode(JNIEnv * env, jclass unused, jint deviceID, jint buttonID) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("buttonCode"));

	(void) unused;
	if (device == NULL || buttonID < 0 || (uint32_t) buttonID >= device->numButtons) {
		return GAMEPAD_CODE_UNKNOWN;
	}
	return (jint) Gamepad_describeButton(device, (uint32_t) buttonID);
}

static jint JNICALL nativeAxisCode(JNIEnv * env, jclass unused, jint deviceID, jint axisID) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("axisCode"));

	(void) unused;
	if (device == NULL || axisID < 0 || (uint32_t) axisID >= device->numAxes) {
		return GAMEPAD_CODE_UNKNOWN;
	}
	return (jint) Gamepad_describeAxis(device, (uint32_t) axisID);
}

/* ---- The optional natives: rumble ---------------------------------------- */

static jboolean JNICALL nativeDeviceCanRumble(JNIEnv * env, jclass unused, jint deviceID) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("canRumble"));

	(void) unused;
	return device != NULL && Gamepad_canRumble(device) ? JNI_TRUE : JNI_FALSE;
}

/* Strengths arrive as 0..65535 and the duration as milliseconds, checked
   and converted in Java; anything outside is clamped here all the same. */
static jboolean JNICALL nativeDeviceRumble(JNIEnv * env, jclass unused, jint deviceID,
		jint low, jint high, jint durationMillis) {
	struct Gamepad_device * device = ownersDevice(env, deviceID, NATIVE_RULE("rumble"));

	(void) unused;
	if (device == NULL) {
		return JNI_FALSE;
	}
	low = low < 0 ? 0 : low > 65535 ? 65535 : low;
	high = high < 0 ? 0 : high > 65535 ? 65535 : high;
	durationMillis = durationMillis < 0 ? 0 : durationMillis;
	return Gamepad_rumble(device, (uint16_t) low, (uint16_t) high, (uint32_t) durationMillis)
		? JNI_TRUE : JNI_FALSE;
}

/* Bound by RegisterNatives rather than exported, so that the libraries
   export the same six functions whatever NativeGamepad declares. */
static const JNINativeMethod optionalNatives[] = {
	{ (char *) "backend", (char *) "()I", (void *) nativeBackend },
	{ (char *) "deviceName", (char *) "(I)Ljava/lang/String;", (void *) nativeDeviceName },
	{ (char *) "deviceVendor", (char *) "(I)I", (void *) nativeDeviceVendor },
	{ (char *) "deviceProduct", (char *) "(I)I", (void *) nativeDeviceProduct },
	{ (char *) "deviceBus", (char *) "(I)I", (void *) nativeDeviceBus },
	{ (char *) "deviceVersion", (char *) "(I)I", (void *) nativeDeviceVersion },
	{ (char *) "buttonCode", (char *) "(II)I", (void *) nativeButtonCode },
	{ (char *) "axisCode", (char *) "(II)I", (void *) nativeAxisCode },
	{ (char *) "deviceCanRumble", (char *) "(I)Z", (void *) nativeDeviceCanRumble },
	{ (char *) "deviceRumble", (char *) "(IIII)Z", (void *) nativeDeviceRumble },
};

/* Binds one optional native when the class declares it. A class of an
   application's own may declare none of them; the error a failed lookup or
   registration leaves is cleared, as nothing is missing for the five. */
static void registerIfDeclared(JNIEnv * env, const JNINativeMethod * method) {
	if (env->GetStaticMethodID(nativeGamepadClass, method->name, method->signature) == NULL) {
		env->ExceptionClear();
		return;
	}
	if (env->RegisterNatives(nativeGamepadClass, method, 1) != JNI_OK) {
		env->ExceptionClear();
	}
}

static void registerOptionalNatives(JNIEnv * env) {
	size_t index;

	for (index = 0; index < sizeof(optionalNatives) / sizeof(optionalNatives[0]); index++) {
		registerIfDeclared(env, &optionalNatives[index]);
	}
}

extern "C" {

/* A missing class or callback fails the load: the pending Java error is
   rethrown by System.loadLibrary, so nothing can crash later. */
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM * vm, void * reserved) {
	JNIEnv * env;

	(void) reserved;
	if (vm == NULL) {
		return JNI_ERR;
	}
	jvm = vm;
	env = getThreadEnv();
	if (env == NULL) {
		return JNI_ERR;
	}
	tellLoader(env);
	if (!takeClassReference(env)) {
		return JNI_ERR;
	}
	if (!lookUpCallbacks(env)) {
		releaseClassReference(env);
		return JNI_ERR;
	}
	registerOptionalNatives(env);
	return JNI_VERSION_1_6;
}

/* After a shutdown the class reference is taken again, so init works anew. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_init(
		JNIEnv * env, jobject unused) {
	(void) unused;
	if (!claimOwnership(env, NATIVE_RULE("init"))) {
		return;
	}
	givenUpOnReturn = false;
	Gamepad_deliveryHalted = false;
	if (nativeGamepadClass == NULL && !takeClassReference(env)) {
		giveUpOwnershipAfterStop();
		return;
	}
	Gamepad_deviceAttachFunc(deviceAttachCallback, NULL);
	Gamepad_deviceRemoveFunc(deviceRemoveCallback, NULL);
	Gamepad_buttonDownFunc(buttonDownCallback, NULL);
	Gamepad_buttonUpFunc(buttonUpCallback, NULL);
	Gamepad_axisMoveFunc(axisMoveCallback, NULL);
	enterOwnerCall();
	Gamepad_init();
	leaveOwnerCall();
}

/* Before init, or a second time, it does nothing: the class reference taken
   at load stays for the coming init. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_shutdown(
		JNIEnv * env, jobject unused) {
	(void) unused;
	if (!fromOwner(env, NATIVE_RULE("shutdown"))) {
		return;
	}
	Gamepad_shutdown();
	releaseClassReference(env);
	giveUpOwnershipAfterStop();
}

JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_numDevices(
		JNIEnv * env, jobject unused) {
	(void) unused;
	if (!fromOwner(env, NATIVE_RULE("numDevices"))) {
		return 0;
	}
	return (jint) Gamepad_numDevices();
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices(
		JNIEnv * env, jobject unused) {
	(void) unused;
	if (!fromOwner(env, NATIVE_RULE("detectDevices"))) {
		return;
	}
	Gamepad_deliveryHalted = false;
	enterOwnerCall();
	Gamepad_detectDevices();
	leaveOwnerCall();
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_processEvents(
		JNIEnv * env, jobject unused) {
	(void) unused;
	if (!fromOwner(env, NATIVE_RULE("processEvents"))) {
		return;
	}
	Gamepad_deliveryHalted = false;
	enterOwnerCall();
	Gamepad_processEvents();
	leaveOwnerCall();
}

}
