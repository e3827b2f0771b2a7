/* Natives of the test-only Java class EvdevScript: Java scripts the fake kernel. */
#include <jni.h>
#include <linux/input.h>

#include <vector>

#include "fake_kernel.h"

extern "C" {

// Turns Java calls into calls on the fake kernel, so that a Java test can script devices and
// events and then ask what was opened or played. Nearly all natives just cast and forward, and no
// state is kept here. reset empties the shared kernel, and addGamepad must come before the other
// calls that name a node, since those abort the process on an unknown number.
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_reset(JNIEnv * env,
	jclass unused) {
	(void) env;
	(void) unused;
	fakeKernel_reset();
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_addGamepad(JNIEnv * env,
	jclass unused, jint node, jstring name, jint vendor, jint product, jintArray keys,
	jintArray axes) {
	(void) unused;
	const char * utf = env->GetStringUTFChars(name, nullptr);
	// Null means the copy failed and a Java exception is already pending, so no node is added and
	// control returns to Java at once.
	if (utf == nullptr) {
		return;
	}
	// The node must exist before keys and axes are added to it. It keeps its own copy of the name,
	// so the characters can be released straight after.
	fakeKernel_addNode((unsigned int) node, utf, (uint16_t) vendor, (uint16_t) product);
	env->ReleaseStringUTFChars(name, utf);

	std::vector<jint> values(env->GetArrayLength(keys));
	env->GetIntArrayRegion(keys, 0, (jsize) values.size(), values.data());
	for (jint code : values) {
		fakeKernel_addKey((unsigned int) node, code);
	}
	values.assign(env->GetArrayLength(axes), 0);
	env->GetIntArrayRegion(axes, 0, (jsize) values.size(), values.data());
	// Each axis takes four values: code, minimum, maximum and current value. Eight values give two
	// axes; with six, the last two are ignored.
	for (size_t index = 0; index + 3 < values.size(); index += 4) {
		fakeKernel_addAbs((unsigned int) node, values[index], values[index + 1], values[index + 2],
			values[index + 3]);
	}
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_removeNode(JNIEnv * env,
	jclass unused, jint node) {
	(void) env;
	(void) unused;
	fakeKernel_removeNode((unsigned int) node);
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_event(JNIEnv * env,
	jclass unused, jint node, jint type, jint code, jint value, jlong seconds, jint microseconds) {
	(void) env;
	(void) unused;
	fakeKernel_event((unsigned int) node, type, code, value, (long) seconds, (long) microseconds);
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_setState(JNIEnv * env,
	jclass unused, jint node, jint type, jint code, jint value) {
	(void) env;
	(void) unused;
	fakeKernel_setState((unsigned int) node, type, code, value);
}

JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_openDescriptors(
	JNIEnv * env, jclass unused) {
	(void) env;
	(void) unused;
	return fakeKernel_openDescriptors();
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_addRumble(JNIEnv * env,
	jclass unused, jint node, jint maxEffects) {
	(void) env;
	(void) unused;
	fakeKernel_addForceFeedback((unsigned int) node, FF_RUMBLE, maxEffects);
}

JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_setWriteDenied(
	JNIEnv * env, jclass unused, jint node, jboolean denied) {
	(void) env;
	(void) unused;
	fakeKernel_setWriteDenied((unsigned int) node, denied != JNI_FALSE);
}

JNIEXPORT jintArray JNICALL Java_com_corvanite_input_gamepad_testing_EvdevScript_rumble(JNIEnv * env,
	jclass unused, jint node) {
	(void) unused;
	struct FakeKernelRumble rumble = fakeKernel_rumble((unsigned int) node);
	// Java gets these by position alone, so their order is part of the interface; playing becomes
	// 1 or 0.
	jint values[] = { rumble.effects, rumble.playing ? 1 : 0, rumble.strong, rumble.weak,
		rumble.length, rumble.plays, rumble.stops };
	jintArray result = env->NewIntArray(7);
	if (result != nullptr) {
		env->SetIntArrayRegion(result, 0, 7, values);
	}
	return result;
}

}
