/*
 * A library of an application's own, not stickwire's, whose JNI_OnLoad is
 * the first to touch NativeGamepad: looking the class up initialises it.
 */
#include <jni.h>

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM * vm, void * reserved) {
	JNIEnv * env = NULL;
	jclass nativeGamepad;

	(void) reserved;
	if (vm->GetEnv((void **) &env, JNI_VERSION_1_6) != JNI_OK) {
		return JNI_ERR;
	}
	nativeGamepad = env->FindClass("com/corvanite/input/gamepad/NativeGamepad");
	if (nativeGamepad == NULL) {
		return JNI_ERR;
	}
	env->DeleteLocalRef(nativeGamepad);
	return JNI_VERSION_1_6;
}
