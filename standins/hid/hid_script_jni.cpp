/*
 * JNI natives of the test-only Java class
 * com.corvanite.input.gamepad.testing.HidScript: script the HID stand-in from
 * a JVM test or the demo. Built only into the stand-in's shared library.
 */
#include <jni.h>

#include <string>

#include "hid_standin.h"

extern "C" {

/* Drops every scripted device; returns null, or what was leaked or misused since the last reset. */
JNIEXPORT jstring JNICALL Java_com_corvanite_input_gamepad_testing_HidScript_reset(JNIEnv * env, jclass unused) {
	HidStandin_report report;
	std::string problem;

	(void) unused;
	HidStandin_reset();
	report = HidStandin_getReport();
	if (report.liveObjects != 0 || report.overReleases != 0 || report.misuses != 0) {
		problem = "CF objects leaked: " + std::to_string(report.liveObjects) + ", released too often: "
			+ std::to_string(report.overReleases) + ", misused: " + std::to_string(report.misuses)
			+ "; last problem: " + HidStandin_lastProblem();
	}
	HidStandin_clearReport();
	return problem.empty() ? NULL : env->NewStringUTF(problem.c_str());
}

/* Plugs in a game pad; a null product leaves the "Product" property out. Returns its handle, 0 for a bad descriptor. */
JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_testing_HidScript_addDevice(JNIEnv * env, jclass unused,
	jint vendorID, jint productID, jstring product, jstring elements) {
	const char * descriptor;
	int handle;

	(void) unused;
	handle = HidStandin_createDevice(1, 5);
	HidStandin_setNumberProperty(handle, "VendorID", vendorID);
	HidStandin_setNumberProperty(handle, "ProductID", productID);
	if (product != NULL) {
		const jchar * units = env->GetStringChars(product, NULL);
		jsize count = env->GetStringLength(product);

		if (units == NULL) {
			return 0;
		}
		HidStandin_setUtf16Property(handle, "Product", (const uint16_t *) units, (size_t) count);
		env->ReleaseStringChars(product, units);
	}
	if (elements != NULL) {
		descriptor = env->GetStringUTFChars(elements, NULL);
		if (descriptor == NULL) {
			return 0;
		}
		if (HidStandin_addElements(handle, descriptor) < 0) {
			handle = 0;
		}
		env->ReleaseStringUTFChars(elements, descriptor);
	}
	if (handle != 0) {
		HidStandin_plugIn(handle);
	}
	return handle;
}

/* Unplugs a device; its removal is reported at the next run of the run loop. */
JNIEXPORT void JNICALL Java_com_corvanite_input_gamepad_testing_HidScript_removeDevice(JNIEnv * env, jclass unused, jint device) {
	(void) env;
	(void) unused;
	HidStandin_unplug(device);
}

JNIEXPORT jboolean JNICALL Java_com_corvanite_input_gamepad_testing_HidScript_reportValue(JNIEnv * env, jclass unused,
	jint device, jint cookie, jlong value, jlong timestamp) {
	(void) env;
	(void) unused;
	return HidStandin_reportValue(device, (uint32_t) cookie, value, 4, (uint64_t) timestamp) ? JNI_TRUE : JNI_FALSE;
}

/* Runs the calling thread's run loop once; the callbacks it makes may reach Java. */
JNIEXPORT jint JNICALL Java_com_corvanite_input_gamepad_testing_HidScript_runLoopRunOnce(JNIEnv * env, jclass unused) {
	(void) env;
	(void) unused;
	return HidStandin_runLoopRunOnce();
}

}
