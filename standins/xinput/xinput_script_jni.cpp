/* JNI natives of the test-only class XInputScript: Java tests script the XInput stand-in. */
#include <jni.h>

#include <stdint.h>

#include "xinput_standin.h"

extern "C" {

/* XInputScript.reset: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_reset(JNIEnv * env, jclass unused) {
	(void) env;
	(void) unused;
	XInputStandin_reset();
}

/* XInputScript.connect: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_connect(JNIEnv * env, jclass unused, jint userIndex) {
	(void) env;
	(void) unused;
	XInputStandin_connect((DWORD) userIndex);
}

/* XInputScript.disconnect: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_disconnect(JNIEnv * env, jclass unused, jint userIndex) {
	(void) env;
	(void) unused;
	XInputStandin_disconnect((DWORD) userIndex);
}

/* XInputScript.setButtons: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setButtons(JNIEnv * env, jclass unused, jint userIndex, jint buttons) {
	(void) env;
	(void) unused;
	XInputStandin_setButtons((DWORD) userIndex, (WORD) buttons);
}

/* XInputScript.setTriggers: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setTriggers(JNIEnv * env, jclass unused, jint userIndex, jint left, jint right) {
	(void) env;
	(void) unused;
	XInputStandin_setTriggers((DWORD) userIndex, (BYTE) left, (BYTE) right);
}

/* XInputScript.setLeftStick: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setLeftStick(JNIEnv * env, jclass unused, jint userIndex, jint x, jint y) {
	(void) env;
	(void) unused;
	XInputStandin_setLeftStick((DWORD) userIndex, (SHORT) x, (SHORT) y);
}

/* XInputScript.setRightStick: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setRightStick(JNIEnv * env, jclass unused, jint userIndex, jint x, jint y) {
	(void) env;
	(void) unused;
	XInputStandin_setRightStick((DWORD) userIndex, (SHORT) x, (SHORT) y);
}

/* XInputScript.setPacketNumber: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setPacketNumber(JNIEnv * env, jclass unused, jint userIndex, jint packetNumber) {
	(void) env;
	(void) unused;
	XInputStandin_setPacketNumber((DWORD) userIndex, (DWORD) packetNumber);
}

/* XInputScript.setStateResult: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setStateResult(JNIEnv * env, jclass unused, jint userIndex, jint result) {
	(void) env;
	(void) unused;
	XInputStandin_setStateResult((DWORD) userIndex, (DWORD) result);
}

/* XInputScript.setCapabilitiesResult: forwards to the stand-in's control function. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setCapabilitiesResult(JNIEnv * env, jclass unused, jint userIndex, jint result) {
	(void) env;
	(void) unused;
	XInputStandin_setCapabilitiesResult((DWORD) userIndex, (DWORD) result);
}

/* XInputScript.stateCalls: forwards to the stand-in's control function. */
JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_stateCalls(JNIEnv * env, jclass unused, jint userIndex) {
	(void) env;
	(void) unused;
	return (jint) XInputStandin_stateCalls((DWORD) userIndex);
}

/* XInputScript.motorSpeeds: the low-frequency (left) speed in the upper 16 bits, the high one below. */
JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_motorSpeeds(JNIEnv * env, jclass unused, jint userIndex) {
	XINPUT_VIBRATION vibration = XInputStandin_vibration((DWORD) userIndex);

	(void) env;
	(void) unused;
	return (jint) (((uint32_t) vibration.wLeftMotorSpeed << 16) | vibration.wRightMotorSpeed);
}

/* XInputScript.setStateCalls: forwards to the stand-in's control function. */
JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setStateCalls(JNIEnv * env, jclass unused, jint userIndex) {
	(void) env;
	(void) unused;
	return (jint) XInputStandin_setStateCalls((DWORD) userIndex);
}

/* XInputScript.setCounter: the performance counter's next reading. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_XInputScript_setCounter(JNIEnv * env, jclass unused, jlong value) {
	(void) env;
	(void) unused;
	XInputStandin_setCounter((LONGLONG) value);
}

}
