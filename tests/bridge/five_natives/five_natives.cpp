/*
 * A library as built before the device natives: it exports the five natives
 * and binds nothing else, so the jar's NativeGamepad finds its device natives
 * unbound. processEvents announces one pad (device 7, 3 buttons, 2 axes) the
 * first time after each init, with button 1 held, through the class's static
 * callbacks; numDevices counts it.
 */
#include <jni.h>

static bool started = false;
static bool announced = false;

static void callStatic(JNIEnv * env, const char * name, const char * signature, jint a, jint b, jint c) {
	jclass type = env->FindClass("com/corvanite/input/gamepad/NativeGamepad");
	if (type == NULL) {
		return;
	}
	jmethodID method = env->GetStaticMethodID(type, name, signature);
	if (method != NULL) {
		if (c >= 0) {
			env->CallStaticVoidMethod(type, method, a, b, c);
		} else {
			env->CallStaticVoidMethod(type, method, a, b);
		}
		env->ExceptionCheck();
	}
	env->DeleteLocalRef(type);
}

extern "C" {

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_init(JNIEnv *, jclass) {
	if (!started) {
		started = true;
		announced = false;
	}
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_shutdown(JNIEnv *, jclass) {
	started = false;
	announced = false;
}

JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_numDevices(JNIEnv *, jclass) {
	return announced ? 1 : 0;
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices(JNIEnv *, jclass) {}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_NativeGamepad_processEvents(JNIEnv * env, jclass) {
	if (!started || announced) {
		return;
	}
	announced = true;
	callStatic(env, "deviceAttachCallback", "(III)V", 7, 3, 2);
	if (!env->ExceptionCheck()) {
		callStatic(env, "buttonDownCallback", "(II)V", 7, 1, -1);
	}
}

}
