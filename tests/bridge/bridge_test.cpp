/*
 * The Java bridge over the XInput backend and its stand-in, driven through
 * the strict fake JavaVM and JNIEnv of the test support (fake_jvm.h), which
 * records every upcall and every breach of a JNI rule.
 */
#include <gtest/gtest.h>
#include <jni.h>

#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "fake_jvm.h"
#include "stickwire_callbacks.h"
#include "xinput_standin.h"

extern "C" {
// Declared by hand so the tests can call the natives directly, as a VM does once it has resolved
// them by name. With C linkage the linker does not compare parameter lists, so these must be kept
// in step with the definitions.
jint JNI_OnLoad(JavaVM * vm, void * reserved);
void Java_com_corvanite_input_gamepad_NativeGamepad_init(JNIEnv * env, jobject unused);
void Java_com_corvanite_input_gamepad_NativeGamepad_shutdown(JNIEnv * env, jobject unused);
jint Java_com_corvanite_input_gamepad_NativeGamepad_numDevices(JNIEnv * env, jobject unused);
void Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices(JNIEnv * env, jobject unused);
void Java_com_corvanite_input_gamepad_NativeGamepad_processEvents(JNIEnv * env, jobject unused);
}

/* Lets GoogleTest print an upcall in a failure message. */
void PrintTo(const Upcall & call, std::ostream * out) { *out << describeUpcall(call); }

namespace {

/* ---- Fixture ----------------------------------------------------------- */

class BridgeTest : public ::testing::Test {
protected:
	std::unique_ptr<FakeJvm> jvm;

	/* A fresh fake, the bridge and backend stopped, the stand-in reset. A
	   class reference left by an earlier case shows up as a violation here. */
	void SetUp() override {
		jvm.reset(new FakeJvm());
		shutdown();
		XInputStandin_reset();
		allocHooks_reset();
	}

	/* Stops everything, then checks that the fake saw no fault and nothing is
	   left held. A load without init keeps its class reference for the coming
	   init, so one init and shutdown end every case alike. */
	void TearDown() override {
		jvm->onUpcall = nullptr;
		jvm->detached = false;
		jvm->findClassFails = false;
		jvm->returnToJava();
		XInputStandin_reset();
		init();
		shutdown();
		for (const std::string & what : jvm->violations) {
			ADD_FAILURE() << what;
		}
		EXPECT_EQ(0u, jvm->liveGlobals.size()) << "global references left after shutdown";
		EXPECT_EQ(0, allocHooks_liveBlocks()) << "blocks left allocated after shutdown";
		jvm.reset();
	}

	jint onLoad() { return JNI_OnLoad(jvm->vm(), nullptr); }
	void load() { ASSERT_EQ(JNI_VERSION_1_6, onLoad()) << "JNI_OnLoad"; }
	void init() { Java_com_corvanite_input_gamepad_NativeGamepad_init(jvm->env(), nullptr); }
	void shutdown() { Java_com_corvanite_input_gamepad_NativeGamepad_shutdown(jvm->env(), nullptr); }
	jint numDevices() {
		return Java_com_corvanite_input_gamepad_NativeGamepad_numDevices(jvm->env(), nullptr);
	}
	void detectDevices() {
		Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices(jvm->env(), nullptr);
	}
	void processEvents() {
		Java_com_corvanite_input_gamepad_NativeGamepad_processEvents(jvm->env(), nullptr);
	}

	/* The one global reference held, or null (with a failure) when there is not exactly one. */
	jclass heldGlobal() {
		EXPECT_EQ(1u, jvm->liveGlobals.size()) << "global references held";
		if (jvm->liveGlobals.size() != 1) {
			return nullptr;
		}
		return static_cast<jclass>(jvm->liveGlobals.begin()->first);
	}

	/* The upcalls so far, forgetting them. */
	Upcalls take() {
		Upcalls taken = jvm->upcalls;
		jvm->upcalls.clear();
		// The number counted positions in the list just emptied; left in place it could match an
		// unrelated later upcall.
		jvm->throwAtUpcall = 0;
		return taken;
	}

	/* The Java method of the next upcall throws. */
	void throwAtNextUpcall() { jvm->throwAtUpcall = jvm->upcalls.size() + 1; }

	/* Loaded and started with controllers at these user indexes; returns the
	   identifier announced for the first one, the attaches forgotten. */
	jint startWith(std::initializer_list<DWORD> userIndexes) {
		// The controllers are connected before init so that init itself finds them and reports
		// their attaches, which are then taken off the list.
		for (DWORD userIndex : userIndexes) {
			XInputStandin_connect(userIndex);
		}
		load();
		init();
		Upcalls attaches = take();
		EXPECT_EQ(userIndexes.size(), attaches.size()) << "attaches at init";
		// Gives -1 when nothing was attached, as for an empty list. The tests also keep the count
		// check above non-fatal, so the guard prevents indexing an empty vector.
		return attaches.empty() || attaches[0].ints.empty() ? -1 : attaches[0].ints[0];
	}
};

/* backend, deviceName, deviceVendor, deviceProduct, deviceBus, deviceVersion,
   buttonCode, axisCode, deviceCanRumble, deviceRumble. */
const size_t kDeviceNatives = 10;

/* ---- JNI_OnLoad -------------------------------------------------------- */

/* The class here has just the five natives, as an application's own may:
   the device natives are looked for after the callbacks, none is found,
   and each lookup's error is cleared rather than failing the load. */
TEST_F(BridgeTest, OnLoadTakesTheClassAndLooksUpTheFiveCallbacksInOrder) {
	EXPECT_EQ(0x10006, onLoad());

	EXPECT_EQ(std::vector<jint>{ JNI_VERSION_1_6 }, jvm->versionsAsked);
	EXPECT_EQ(std::vector<std::string>{ FAKE_JVM_NATIVE_GAMEPAD }, jvm->findClassNames);
	EXPECT_EQ(1, jvm->newGlobalRefs);
	EXPECT_EQ(1, jvm->deleteLocalRefs) << "the local class reference is dropped";
	EXPECT_EQ(0u, jvm->liveLocals.size());
	jclass global = heldGlobal();
	ASSERT_EQ(5u + kDeviceNatives, jvm->lookups.size());
	for (size_t i = 0; i < 5; i++) {
		EXPECT_EQ(stickwireCallbacks[i].name, jvm->lookups[i].name) << "lookup " << i;
		EXPECT_EQ(stickwireCallbacks[i].signature, jvm->lookups[i].signature) << "lookup " << i;
		EXPECT_EQ(global, jvm->lookups[i].clazz) << "lookup " << i << " on the global reference";
	}
	for (size_t i = 5; i < jvm->lookups.size(); i++) {
		EXPECT_EQ(nullptr, jvm->lookups[i].id) << jvm->lookups[i].name << " is not declared";
		EXPECT_EQ(global, jvm->lookups[i].clazz) << "lookup " << i << " on the global reference";
	}
	EXPECT_EQ((int) kDeviceNatives, jvm->exceptionsCleared);
	EXPECT_TRUE(jvm->registered.empty());
	EXPECT_FALSE(jvm->pending());
	EXPECT_EQ(Upcalls{}, jvm->upcalls);
}

/* The jar's class declares them all: each is bound, and a five-native
   class's library works the same (every other case here runs with one). */
TEST_F(BridgeTest, OnLoadBindsEveryDeviceNativeTheClassDeclares) {
	jvm->declaresDeviceNatives = true;

	load();

	EXPECT_EQ(kDeviceNatives, jvm->registered.size());
	EXPECT_EQ(5u + kDeviceNatives, jvm->lookups.size());
	EXPECT_EQ(0, jvm->exceptionsCleared);
	EXPECT_FALSE(jvm->pending());
}

/* A class declaring only some of them: just those are bound, and each
   other one's failed lookup is cleared. */
TEST_F(BridgeTest, OnLoadBindsOnlyTheDeviceNativesTheClassDeclares) {
	jvm->declaresDeviceNatives = true;
	jvm->declaredDeviceNatives = { "deviceName", "axisCode" };

	load();

	std::vector<std::string> bound;
	for (const auto & native : jvm->registered) {
		bound.push_back(native.first);
		EXPECT_NE(nullptr, native.second) << native.first;
	}
	EXPECT_EQ((std::vector<std::string>{ "axisCode", "deviceName" }), bound);
	EXPECT_EQ(5u + kDeviceNatives, jvm->lookups.size());
	EXPECT_EQ((int) kDeviceNatives - 2, jvm->exceptionsCleared);
	EXPECT_FALSE(jvm->pending());
}

TEST_F(BridgeTest, OnLoadWithoutTheClassFailsAndLeavesTheErrorPending) {
	jvm->findClassFails = true;

	EXPECT_EQ(JNI_ERR, onLoad());

	EXPECT_EQ(1u, jvm->findClassNames.size());
	EXPECT_TRUE(jvm->pending()) << "NoClassDefFoundError must reach System.load";
	EXPECT_EQ(0, jvm->newGlobalRefs);
	EXPECT_EQ(0u, jvm->lookups.size());
	EXPECT_EQ(0, jvm->deleteLocalRefs);
	EXPECT_EQ(0, jvm->deleteGlobalRefs);
}

/* The jar's loader hears of the load before NativeGamepad is looked up,
   whose initialiser then loads nothing of its own; without the loader or
   its method (an application's own classes) the lookup's error is cleared
   and the load goes on. */
TEST_F(BridgeTest, OnLoadTellsTheLoaderFirstWhenThereIsOne) {
	static const struct { bool loader; bool method; int told; int cleared; } table[] = {
		{ true, true, 1, 0 },
		{ true, false, 0, 1 },
		{ false, false, 0, 1 },
	};
	for (const auto & row : table) {
		SCOPED_TRACE(testing::Message() << "loader " << row.loader << ", method " << row.method);
		jvm.reset(new FakeJvm());
		jvm->declaresDeviceNatives = true;
		jvm->declaresLoader = row.loader;
		jvm->loaderHasMethod = row.method;

		load();

		EXPECT_EQ(row.told, jvm->loaderTold);
		EXPECT_EQ(0u, jvm->classLookupsBeforeLoaderTold) << "told before NativeGamepad is looked up";
		EXPECT_EQ(row.cleared, jvm->exceptionsCleared);
		EXPECT_EQ(kDeviceNatives, jvm->registered.size());
		EXPECT_EQ(0u, jvm->liveLocals.size()) << "the loader's local reference is dropped";
		EXPECT_FALSE(jvm->pending());
		heldGlobal();
		init();
		shutdown();
		for (const std::string & what : jvm->violations) {
			ADD_FAILURE() << what;
		}
	}
}

TEST_F(BridgeTest, OnLoadOnADetachedThreadFailsWithoutAnyCall) {
	// GetEnv then yields no JNIEnv, so no JNI function can be called and no exception can be
	// raised; the error code is the only signal.
	jvm->detached = true;

	EXPECT_EQ(JNI_ERR, onLoad());

	EXPECT_EQ(0u, jvm->findClassNames.size());
	EXPECT_EQ(0u, jvm->lookups.size());
	EXPECT_EQ(0, jvm->newGlobalRefs);
}

class BridgeLookupFailure : public BridgeTest, public ::testing::WithParamInterface<size_t> {};

/* A VM unloads a library whose JNI_OnLoad failed, so none of its natives can
   run afterwards: what matters is the error and that nothing stays held. */
TEST_P(BridgeLookupFailure, FailsTheLoadAndReleasesTheClass) {
	jvm->failLookupAt = GetParam();

	EXPECT_EQ(JNI_ERR, onLoad());

	EXPECT_EQ(GetParam(), jvm->lookups.size()) << "no lookup after the failing one";
	EXPECT_TRUE(jvm->pending()) << "NoSuchMethodError must reach System.load";
	EXPECT_EQ(1, jvm->deleteGlobalRefs);
	EXPECT_EQ(0u, jvm->liveGlobals.size());
	EXPECT_EQ(0u, jvm->liveLocals.size());

	/* Released and forgotten: a shutdown deletes nothing a second time. */
	jvm->returnToJava();
	shutdown();
	EXPECT_EQ(1, jvm->deleteGlobalRefs);
	EXPECT_EQ(Upcalls{}, jvm->upcalls);
}

std::string lookupName(const ::testing::TestParamInfo<size_t> & info) {
	static const char * const names[] = {
		"", "Attach", "Remove", "ButtonDown", "ButtonUp", "AxisMoved",
	};

	return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EachCallback, BridgeLookupFailure,
	::testing::Values(1, 2, 3, 4, 5), lookupName);

/* ---- What crosses into Java ----------------------------------------------- */

TEST_F(BridgeTest, AttachCarriesButtonsBeforeAxes) {
	// User index 2 becomes list position 0, so the identifier is read from the device rather than
	// derived from the user index.
	XInputStandin_connect(2);
	load();

	init();

	ASSERT_EQ(1u, Gamepad_numDevices());
	jint id = (jint) Gamepad_deviceAtIndex(0)->deviceID;
	// The two counts differ, 14 buttons and 6 axes, so exchanged arguments would be noticed.
	EXPECT_EQ(Upcalls{ attachCall(id, 14, 6) }, take());
	EXPECT_EQ(1, numDevices());
}

TEST_F(BridgeTest, ButtonNumbersCrossUnchanged) {
	static const struct { WORD mask; jint button; } table[] = {
		{ XINPUT_GAMEPAD_DPAD_UP, 0 }, { XINPUT_GAMEPAD_DPAD_DOWN, 1 },
		{ XINPUT_GAMEPAD_DPAD_LEFT, 2 }, { XINPUT_GAMEPAD_DPAD_RIGHT, 3 },
		{ XINPUT_GAMEPAD_START, 4 }, { XINPUT_GAMEPAD_BACK, 5 },
		{ XINPUT_GAMEPAD_LEFT_THUMB, 6 }, { XINPUT_GAMEPAD_RIGHT_THUMB, 7 },
		{ XINPUT_GAMEPAD_LEFT_SHOULDER, 8 }, { XINPUT_GAMEPAD_RIGHT_SHOULDER, 9 },
		{ XINPUT_GAMEPAD_A, 10 }, { XINPUT_GAMEPAD_B, 11 },
		{ XINPUT_GAMEPAD_X, 12 }, { XINPUT_GAMEPAD_Y, 13 },
	};
	jint id = startWith({ 0 });

	for (const auto & row : table) {
		SCOPED_TRACE(testing::Message() << "button " << row.button);
		XInputStandin_setButtons(0, row.mask);
		processEvents();
		EXPECT_EQ(Upcalls{ downCall(id, row.button) }, take());
		// Releasing the button before the next row makes each step change exactly one bit, so
		// every processEvents has one upcall to report.
		XInputStandin_setButtons(0, 0);
		processEvents();
		EXPECT_EQ(Upcalls{ upCall(id, row.button) }, take());
	}
}

/* The VM reads each F argument as a double; it must equal the float value
   exactly, new value first, then the previous one. */
TEST_F(BridgeTest, AxisValuesCrossAsTheFloatValues) {
	jint id = startWith({ 0 });

	// Sticks are divided by 32767 and triggers by 255. The full negative value gives -32768 /
	// 32767, slightly below -1, and is expected to cross unclamped.
	XInputStandin_setLeftStick(0, -32768, 32767);
	XInputStandin_setRightStick(0, 12345, -1);
	XInputStandin_setTriggers(0, 255, 128);
	processEvents();
	EXPECT_EQ((Upcalls{
		axisCall(id, 0, -32768 / 32767.0f, 0.0f),
		axisCall(id, 1, 1.0f, 0.0f),
		axisCall(id, 2, 12345 / 32767.0f, 0.0f),
		axisCall(id, 3, -1 / 32767.0f, 0.0f),
		axisCall(id, 4, 1.0f, 0.0f),
		axisCall(id, 5, 128 / 255.0f, 0.0f),
	}), take());

	// The right stick is left alone, so axes 2 and 3 must stay silent. The right trigger goes from
	// 128 to 1, which checks that the previous value is the last one reported and not zero.
	XInputStandin_setLeftStick(0, 0, 0);
	XInputStandin_setTriggers(0, 0, 1);
	processEvents();
	EXPECT_EQ((Upcalls{
		axisCall(id, 0, 0.0f, -32768 / 32767.0f),
		axisCall(id, 1, 0.0f, 1.0f),
		axisCall(id, 4, 0.0f, 1.0f),
		axisCall(id, 5, 1 / 255.0f, 128 / 255.0f),
	}), take());
}

/* ---- GetEnv failing at callback time ------------------------------------ */

TEST_F(BridgeTest, DetachedThreadGetsNoUpcallsButTheStateIsKeptAndUpcallsResume) {
	load();
	init();
	jvm->detached = true;

	XInputStandin_connect(0);
	detectDevices();
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	processEvents();

	EXPECT_EQ(Upcalls{}, take());
	ASSERT_EQ(1, numDevices());
	struct Gamepad_device * device = Gamepad_deviceAtIndex(0);
	jint id = (jint) device->deviceID;
	EXPECT_TRUE(device->buttonStates[10]) << "A is tracked while no upcall can be made";

	jvm->detached = false;
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_B);
	processEvents();
	EXPECT_EQ((Upcalls{ upCall(id, 10), downCall(id, 11) }), take());

	jvm->detached = true;
	XInputStandin_disconnect(0);
	processEvents();
	EXPECT_EQ(Upcalls{}, take());
	EXPECT_EQ(0, numDevices()) << "the removal is tracked without an upcall";

	jvm->detached = false;
	XInputStandin_connect(0);
	detectDevices();
	ASSERT_EQ(1, numDevices());
	jint again = (jint) Gamepad_deviceAtIndex(0)->deviceID;
	EXPECT_EQ((Upcalls{ attachCall(again, 14, 6), downCall(again, 11) }), take()) << "B is still held";
}

/* ---- A Java callback throwing ---------------------------------------------- */

/* The first call stops after the throwing upcall and leaves the exception
   for its Java caller; the second delivers the rest; a third finds nothing. */
class BridgeThrowingCallback : public BridgeTest {
protected:
	void expectDeliveredOverTwoCalls(const std::function<void()> & call,
			const Upcalls & first, const Upcalls & second) {
		throwAtNextUpcall();
		call();
		EXPECT_EQ(first, take()) << "first call";
		EXPECT_TRUE(jvm->pending()) << "the exception is left for the Java caller";
		jvm->returnToJava();
		call();
		EXPECT_EQ(second, take()) << "second call";
		call();
		EXPECT_EQ(Upcalls{}, take()) << "third call";
	}
};

TEST_F(BridgeThrowingCallback, TwoButtonsPressedTogether) {
	jint id = startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);

	expectDeliveredOverTwoCalls([this] { processEvents(); },
		{ downCall(id, 10) }, { downCall(id, 11) });
}

TEST_F(BridgeThrowingCallback, AButtonAndAnAxis) {
	jint id = startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_X);
	// Only x moves, so axis 0 is the sole axis change. It follows the button and is held back by
	// the button's exception.
	XInputStandin_setLeftStick(0, 100, 0);

	expectDeliveredOverTwoCalls([this] { processEvents(); },
		{ downCall(id, 12) }, { axisCall(id, 0, 100 / 32767.0f, 0.0f) });
}

TEST_F(BridgeThrowingCallback, TwoAxesOfOneStick) {
	jint id = startWith({ 0 });
	// Checks the gap between the two halves of one stick: axis 2 is delivered with the exception,
	// axis 3 has to wait although both values came in the same read.
	XInputStandin_setRightStick(0, -200, 300);

	expectDeliveredOverTwoCalls([this] { processEvents(); },
		{ axisCall(id, 2, -200 / 32767.0f, 0.0f) }, { axisCall(id, 3, 300 / 32767.0f, 0.0f) });
}

TEST_F(BridgeThrowingCallback, TwoControllersUnplugged) {
	jint first = startWith({ 0, 1 });
	XInputStandin_disconnect(0);
	XInputStandin_disconnect(1);

	expectDeliveredOverTwoCalls([this] { processEvents(); },
		{ removeCall(first) }, { removeCall(first + 1) });
	EXPECT_EQ(0, numDevices());
}

TEST_F(BridgeThrowingCallback, TwoControllersPluggedIn) {
	startWith({});
	XInputStandin_connect(0);
	// User index 3 takes list position 1 once attached, as positions follow the order of
	// attachment.
	XInputStandin_connect(3);

	throwAtNextUpcall();
	detectDevices();
	ASSERT_EQ(1, numDevices()) << "the second controller waits for the next call";
	jint first = (jint) Gamepad_deviceAtIndex(0)->deviceID;
	EXPECT_EQ(Upcalls{ attachCall(first, 14, 6) }, take());
	jvm->returnToJava();
	detectDevices();
	ASSERT_EQ(2, numDevices());
	EXPECT_EQ(Upcalls{ attachCall((jint) Gamepad_deviceAtIndex(1)->deviceID, 14, 6) }, take());
	detectDevices();
	EXPECT_EQ(Upcalls{}, take());
}

TEST_F(BridgeThrowingCallback, ThrowAtInitDefersTheSecondAttach) {
	XInputStandin_connect(0);
	XInputStandin_connect(1);
	load();
	throwAtNextUpcall();

	// init has no return value to signal the interruption. The library stays started, and a later
	// detectDevices picks up the controller that was not announced.
	init();
	EXPECT_EQ(1u, take().size()) << "attaches in the throwing init";
	jvm->returnToJava();
	detectDevices();
	ASSERT_EQ(2, numDevices());
	EXPECT_EQ(Upcalls{ attachCall((jint) Gamepad_deviceAtIndex(1)->deviceID, 14, 6) }, take());
}

/* A listener calls detectDevices, whose attach callback throws. Uncaught, the
   exception ends the outer call too; caught by the listener, the outer call
   goes on. */
TEST_F(BridgeThrowingCallback, ThrowInANestedNativeCall) {
	static const struct { bool caught; size_t firstCallUpcalls; } table[] = {
		{ false, 2 },
		{ true, 3 },
	};
	for (const auto & row : table) {
		SCOPED_TRACE(testing::Message() << (row.caught ? "caught" : "uncaught") << " in the listener");
		shutdown();
		XInputStandin_reset();
		jint id = startWith({ 0 });
		XInputStandin_connect(1);
		XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
		bool nested = false;
		jvm->onUpcall = [&](const Upcall & call) {
			if (call == downCall(id, 10) && !nested) {
				nested = true;
				throwAtNextUpcall();
				detectDevices();
				if (row.caught) {
					jvm->returnToJava();
				}
			}
		};

		processEvents();
		Upcalls calls = take();
		ASSERT_EQ(2, numDevices());
		jint second = (jint) Gamepad_deviceAtIndex(1)->deviceID;
		Upcalls expected = { downCall(id, 10), attachCall(second, 14, 6), downCall(id, 11) };
		expected.resize(row.firstCallUpcalls);
		EXPECT_EQ(expected, calls) << "first call";
		EXPECT_EQ(!row.caught, jvm->pending());
		jvm->returnToJava();
		jvm->onUpcall = nullptr;
		processEvents();
		EXPECT_EQ(row.caught ? Upcalls{} : Upcalls{ downCall(id, 11) }, take()) << "second call";
	}
}

/* A removal can be due while an exception is pending (on HID it is told at
   once, even while delivery is halted): no call may be made then. */
TEST_F(BridgeThrowingCallback, RemovalWithAnExceptionPendingMakesNoCall) {
	startWith({ 0 });
	XInputStandin_disconnect(0);
	jvm->raise();

	detectDevices();

	EXPECT_EQ(Upcalls{}, take());
	EXPECT_EQ(0, numDevices());
}

/* ---- Lifecycle ------------------------------------------------------------- */

TEST_F(BridgeTest, InitAfterShutdownTakesTheClassAgain) {
	load();
	init();
	shutdown();
	EXPECT_EQ(1, jvm->deleteGlobalRefs);
	EXPECT_EQ(0u, jvm->liveGlobals.size());

	XInputStandin_connect(0);
	init();
	EXPECT_EQ(2u, jvm->findClassNames.size());
	EXPECT_EQ(2, jvm->newGlobalRefs);
	EXPECT_EQ(2, jvm->deleteLocalRefs);
	heldGlobal();
	ASSERT_EQ(1, numDevices());
	jint id = (jint) Gamepad_deviceAtIndex(0)->deviceID;
	EXPECT_EQ(Upcalls{ attachCall(id, 14, 6) }, take());

	XInputStandin_setButtons(0, XINPUT_GAMEPAD_START);
	processEvents();
	EXPECT_EQ(Upcalls{ downCall(id, 4) }, take());
	shutdown();
	EXPECT_EQ(2, jvm->deleteGlobalRefs);
}

TEST_F(BridgeTest, SecondInitKeepsTheClassAndAnnouncesNothingAgain) {
	jint id = startWith({ 1 });

	// The repeated init must leave the held class and the device list as they are; the button
	// below shows that upcalls still work afterwards.
	init();
	EXPECT_EQ(1u, jvm->findClassNames.size());
	EXPECT_EQ(Upcalls{}, take());
	XInputStandin_setButtons(1, XINPUT_GAMEPAD_BACK);
	processEvents();
	EXPECT_EQ(Upcalls{ downCall(id, 5) }, take());
}

TEST_F(BridgeTest, ShutdownTwiceReleasesTheClassOnce) {
	load();
	init();

	shutdown();
	// The class reference has to be forgotten once deleted. A second delete would raise the count
	// and also be recorded as a violation.
	shutdown();

	EXPECT_EQ(1, jvm->deleteGlobalRefs);
}

TEST_F(BridgeTest, InitAfterShutdownWithoutTheClassStartsNothing) {
	load();
	init();
	shutdown();
	XInputStandin_connect(0);
	jvm->findClassFails = true;

	init();
	EXPECT_TRUE(jvm->pending()) << "the error is left for the Java caller of init";
	EXPECT_EQ(0, numDevices());
	jvm->returnToJava();
	detectDevices();
	processEvents();
	EXPECT_EQ(Upcalls{}, take());

	jvm->findClassFails = false;
	init();
	ASSERT_EQ(1, numDevices());
	EXPECT_EQ(Upcalls{ attachCall((jint) Gamepad_deviceAtIndex(0)->deviceID, 14, 6) }, take());
}

/* Before init nothing is started, so there is nothing to stop: the class
   reference taken at load stays for init. */
TEST_F(BridgeTest, ShutdownBeforeInitKeepsTheClassForInit) {
	XInputStandin_connect(0);
	load();

	shutdown();
	EXPECT_EQ(0, jvm->deleteGlobalRefs);
	jclass global = heldGlobal();

	init();
	EXPECT_EQ(1u, jvm->findClassNames.size()) << "no second lookup of the class";
	EXPECT_EQ(global, heldGlobal());
	ASSERT_EQ(1, numDevices());
	EXPECT_EQ(Upcalls{ attachCall((jint) Gamepad_deviceAtIndex(0)->deviceID, 14, 6) }, take());
}

TEST_F(BridgeTest, NothingHappensBeforeInit) {
	XInputStandin_connect(0);
	// Loading takes the class but does not start the backend; the connected controller stays
	// unseen until init.
	load();
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);

	detectDevices();
	processEvents();

	EXPECT_EQ(0, numDevices());
	EXPECT_EQ(Upcalls{}, take());
}

TEST_F(BridgeTest, NothingHappensAfterShutdown) {
	startWith({ 0 });
	shutdown();

	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	processEvents();
	// Covers a press, a removal and a new arrival after the stop; none may change the device count
	// or reach Java.
	XInputStandin_disconnect(0);
	XInputStandin_connect(1);
	detectDevices();
	processEvents();

	EXPECT_EQ(0, numDevices());
	EXPECT_EQ(Upcalls{}, take());
}

/* A listener may stop the library from inside a notification. */
TEST_F(BridgeTest, ShutdownInsideAnUpcallEndsTheCall) {
	jint id = startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
	// Stops the library while processEvents is still working through the packet, releasing the
	// class reference that the outer call was using.
	jvm->onUpcall = [this](const Upcall &) { shutdown(); };

	processEvents();

	// Button 11 must not follow, since an upcall after the release would use a dead class
	// reference. The shutdown reports no removal either.
	EXPECT_EQ(Upcalls{ downCall(id, 10) }, take());
	EXPECT_EQ(1, jvm->deleteGlobalRefs);
	EXPECT_EQ(0, numDevices());
}

/* ---- The thread rule ------------------------------------------------------ */

const char * const kThreadRule =
	"all NativeGamepad calls must come from the thread that called init";

/* The five natives as Java calls them, with whichever thread's JNIEnv. */
jint callInit(JNIEnv * env) {
	Java_com_corvanite_input_gamepad_NativeGamepad_init(env, nullptr);
	return 0;
}

jint callShutdown(JNIEnv * env) {
	Java_com_corvanite_input_gamepad_NativeGamepad_shutdown(env, nullptr);
	return 0;
}

jint callNumDevices(JNIEnv * env) {
	return Java_com_corvanite_input_gamepad_NativeGamepad_numDevices(env, nullptr);
}

jint callDetectDevices(JNIEnv * env) {
	Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices(env, nullptr);
	return 0;
}

jint callProcessEvents(JNIEnv * env) {
	Java_com_corvanite_input_gamepad_NativeGamepad_processEvents(env, nullptr);
	return 0;
}

const struct Native {
	const char * name;
	jint (* call)(JNIEnv * env);
} kNatives[] = {
	{ "init", callInit },
	{ "shutdown", callShutdown },
	{ "numDevices", callNumDevices },
	{ "detectDevices", callDetectDevices },
	{ "processEvents", callProcessEvents },
};

/* Each exception thrown so far is an IllegalStateException on that thread,
   naming the native and the rule. */
typedef std::vector<std::pair<int, std::string>> Refusals;

void expectRefusals(const FakeJvm & jvm, const Refusals & expected) {
	ASSERT_EQ(expected.size(), jvm.thrown.size()) << "exceptions thrown";
	for (size_t i = 0; i < expected.size(); i++) {
		const Thrown & thrown = jvm.thrown[i];
		SCOPED_TRACE(testing::Message() << "exception " << i << ": " << thrown.message);
		EXPECT_EQ("java/lang/IllegalStateException", thrown.className);
		EXPECT_EQ(expected[i].first, thrown.thread);
		EXPECT_NE(std::string::npos, thrown.message.find("NativeGamepad." + expected[i].second + " "));
		EXPECT_NE(std::string::npos, thrown.message.find(kThreadRule));
	}
}

class BridgeThreadRule : public BridgeTest, public ::testing::WithParamInterface<size_t> {};

/* While the owner has a press and an attach waiting and its delivery held
   back by an exception, a call from a second thread throws there and
   touches none of it. */
TEST_P(BridgeThreadRule, ACallFromAnotherThreadThrowsThereAndChangesNothing) {
	const Native & native = kNatives[GetParam()];
	jint id = startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
	throwAtNextUpcall();
	processEvents();
	ASSERT_EQ(Upcalls{ downCall(id, 10) }, take());
	XInputStandin_connect(1);

	jint result = -1;
	jvm->runOnThread(1, [&](JNIEnv * env) {
		result = native.call(env);
		EXPECT_TRUE(jvm->pending()) << "the exception is left for the Java caller on that thread";
		jvm->returnToJava();
	});

	expectRefusals(*jvm, { { 1, native.name } });
	EXPECT_EQ(0, result);
	EXPECT_EQ(Upcalls{}, take()) << "no Java call from the refused call";
	EXPECT_TRUE(Gamepad_deliveryHalted) << "the owner's held-back delivery is left alone";
	EXPECT_EQ(1, jvm->newGlobalRefs);
	EXPECT_EQ(0, jvm->deleteGlobalRefs);
	jvm->returnToJava();
	EXPECT_EQ(1, numDevices());
	processEvents();
	EXPECT_EQ(Upcalls{ downCall(id, 11) }, take()) << "the owner goes on where it was";
	detectDevices();
	EXPECT_EQ(Upcalls{ attachCall(id + 1, 14, 6) }, take());
}

std::string nativeName(const ::testing::TestParamInfo<size_t> & info) {
	return kNatives[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(EachNative, BridgeThreadRule, ::testing::Range<size_t>(0, 5), nativeName);

TEST_F(BridgeTest, BeforeInitAnyThreadMayCallAndNothingHappens) {
	XInputStandin_connect(0);
	load();

	jvm->runOnThread(1, [&](JNIEnv * env) {
		for (const Native & native : kNatives) {
			if (native.call != callInit) {
				EXPECT_EQ(0, native.call(env)) << native.name;
			}
		}
		EXPECT_FALSE(jvm->pending());
	});

	expectRefusals(*jvm, {});
	EXPECT_EQ(Upcalls{}, take());
	EXPECT_EQ(0, jvm->deleteGlobalRefs) << "the class reference is kept for init";
}

/* The thread that calls init owns the library until its shutdown; then
   another thread may init and own it. */
TEST_F(BridgeTest, TheThreadThatCallsInitOwnsTheLibraryUntilShutdown) {
	XInputStandin_connect(0);
	load();

	jvm->runOnThread(1, [&](JNIEnv * owner) {
		callInit(owner);
		jvm->runOnThread(2, [&](JNIEnv * other) {
			callProcessEvents(other);
			jvm->returnToJava();
			callNumDevices(other);
			jvm->returnToJava();
		});
		XInputStandin_setButtons(0, XINPUT_GAMEPAD_Y);
		callProcessEvents(owner);
		EXPECT_EQ(1, callNumDevices(owner));
		callShutdown(owner);
		XInputStandin_setButtons(0, 0);
	});
	expectRefusals(*jvm, { { 2, "processEvents" }, { 2, "numDevices" } });
	ASSERT_EQ(2u, jvm->upcalls.size());
	jint id = jvm->upcalls[0].ints[0];
	EXPECT_EQ((Upcalls{ attachCall(id, 14, 6), downCall(id, 13) }), take());

	init();
	EXPECT_EQ(Upcalls{ attachCall(id + 1, 14, 6) }, take()) << "init on another thread after shutdown";
	expectRefusals(*jvm, { { 2, "processEvents" }, { 2, "numDevices" } });
}

/* A listener's shutdown stops the library at once, but its thread is still
   inside processEvents: another thread may take over only once that call has
   returned, unless the listener started the library again. */
TEST_F(BridgeTest, AShutdownInsideAnUpcallHandsTheLibraryOverWhenTheCallReturns) {
	static const struct { bool initAgain; bool takenOver; } table[] = {
		{ false, true },
		{ true, false },
	};
	for (const auto & row : table) {
		SCOPED_TRACE(row.initAgain ? "init again in the listener" : "shutdown only");
		jvm->thrown.clear();
		jint id = startWith({ 0 });
		XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
		jvm->onUpcall = [&](const Upcall &) {
			jvm->onUpcall = nullptr;
			XInputStandin_setButtons(0, 0);
			shutdown();
			jvm->runOnThread(1, [&](JNIEnv * env) {
				callInit(env);
				jvm->returnToJava();
			});
			if (row.initAgain) {
				init();
			}
		};
		processEvents();
		expectRefusals(*jvm, { { 1, "init" } });
		Upcalls expected = { downCall(id, 10) };
		if (row.initAgain) {
			expected.push_back(attachCall(id + 1, 14, 6));
		}
		EXPECT_EQ(expected, take());

		jvm->runOnThread(1, [&](JNIEnv * env) {
			callInit(env);
			jvm->returnToJava();
			callShutdown(env);
			jvm->returnToJava();
		});
		if (row.takenOver) {
			expectRefusals(*jvm, { { 1, "init" } });
			EXPECT_EQ(1u, take().size()) << "the attach at the second thread's init";
		} else {
			expectRefusals(*jvm, { { 1, "init" }, { 1, "init" }, { 1, "shutdown" } });
		}
		shutdown();
		XInputStandin_reset();
	}
}

/* ---- The device natives ---------------------------------------------------- */

typedef jint (JNICALL * BackendNative)(JNIEnv *, jclass);
typedef jstring (JNICALL * NameNative)(JNIEnv *, jclass, jint);
typedef jint (JNICALL * NumberNative)(JNIEnv *, jclass, jint);
typedef jint (JNICALL * CodeNative)(JNIEnv *, jclass, jint, jint);

/* The name the bound deviceName gives, as text. */
std::string nameOf(FakeJvm & jvm, JNIEnv * env, jint deviceID) {
	return jvm.takeString(jvm.native<NameNative>("deviceName")(env, nullptr, deviceID));
}

/* What the five-native bridge leaves in the record, and the XInput codes. */
TEST_F(BridgeTest, DeviceNativesDescribeAListedPad) {
	jvm->declaresDeviceNatives = true;
	jint id = startWith({ 1 });
	JNIEnv * env = jvm->env();

	EXPECT_EQ(1, jvm->native<BackendNative>("backend")(env, nullptr));
	EXPECT_EQ("XInput Gamepad", nameOf(*jvm, env, id));
	for (const char * number : { "deviceVendor", "deviceProduct", "deviceBus", "deviceVersion" }) {
		EXPECT_EQ(0, jvm->native<NumberNative>(number)(env, nullptr, id)) << number;
	}
	CodeNative buttonCode = jvm->native<CodeNative>("buttonCode");
	CodeNative axisCode = jvm->native<CodeNative>("axisCode");
	/* Button 10 is A; 0 to 3 the d-pad; the two reserved bits are skipped. */
	const std::pair<jint, jint> buttons[] = {
		{ 0, 0x0001 }, { 3, 0x0008 }, { 9, 0x0200 }, { 10, 0x1000 }, { 13, 0x8000 },
		{ 14, -1 }, { -1, -1 },
	};
	for (const auto & button : buttons) {
		EXPECT_EQ(button.second, buttonCode(env, nullptr, id, button.first))
			<< "button " << button.first;
	}
	for (jint axis = 0; axis < 6; axis++) {
		EXPECT_EQ(axis, axisCode(env, nullptr, id, axis));
	}
	EXPECT_EQ(-1, axisCode(env, nullptr, id, 6));
	EXPECT_EQ(Upcalls{}, take());
	EXPECT_FALSE(jvm->pending());
}

/* Inside the attach notification, and never for a device not listed. */
TEST_F(BridgeTest, DeviceNativesAnswerInsideTheAttachAndNotAfterTheRemoval) {
	jvm->declaresDeviceNatives = true;
	std::string nameAtAttach;
	jint codeAtAttach = 0;
	jvm->onUpcall = [&](const Upcall & call) {
		if (call.method == "deviceAttachCallback") {
			JNIEnv * env = jvm->env();
			nameAtAttach = nameOf(*jvm, env, call.ints[0]);
			codeAtAttach = jvm->native<CodeNative>("buttonCode")(env, nullptr, call.ints[0], 10);
		}
	};
	jint id = startWith({ 0 });
	EXPECT_EQ("XInput Gamepad", nameAtAttach);
	EXPECT_EQ(0x1000, codeAtAttach);

	XInputStandin_disconnect(0);
	processEvents();
	ASSERT_EQ(Upcalls{ removeCall(id) }, take());
	JNIEnv * env = jvm->env();
	EXPECT_EQ("<null>", nameOf(*jvm, env, id));
	EXPECT_EQ(-1, jvm->native<CodeNative>("buttonCode")(env, nullptr, id, 10));
	EXPECT_EQ(-1, jvm->native<CodeNative>("axisCode")(env, nullptr, id, 0));
	EXPECT_EQ(0, jvm->native<NumberNative>("deviceVendor")(env, nullptr, id));
}

/* The thread rule holds for them too: refused on another thread, with the
   answer of a device not listed. */
TEST_F(BridgeTest, DeviceNativesFromAnotherThreadThrowThere) {
	jvm->declaresDeviceNatives = true;
	jint id = startWith({ 0 });

	jvm->runOnThread(1, [&](JNIEnv * env) {
		EXPECT_EQ(0, jvm->native<BackendNative>("backend")(env, nullptr));
		jvm->returnToJava();
		EXPECT_EQ("<null>", nameOf(*jvm, env, id));
		jvm->returnToJava();
		EXPECT_EQ(0, jvm->native<NumberNative>("deviceBus")(env, nullptr, id));
		jvm->returnToJava();
		EXPECT_EQ(-1, jvm->native<CodeNative>("axisCode")(env, nullptr, id, 0));
		jvm->returnToJava();
	});

	expectRefusals(*jvm,
		{ { 1, "backend" }, { 1, "deviceName" }, { 1, "deviceBus" }, { 1, "axisCode" } });
	EXPECT_FALSE(jvm->pending());
}

/* ---- Environments the VM does not vouch for ---------------------------- */

/* Every entry point, the exports and the bound device natives, as a call
   with a given environment; the result is 0 for nothing (null, 0 or -1 as
   the native answers for a device not listed is told apart by expected). */
struct EntryPoint {
	const char * name;
	jint nothing;
	std::function<jint(FakeJvm &, JNIEnv *, jint)> call;
};

std::vector<EntryPoint> entryPoints() {
	std::vector<EntryPoint> points;
	for (const Native & native : kNatives) {
		jint (* call)(JNIEnv *) = native.call;
		points.push_back({ native.name, 0, [call](FakeJvm &, JNIEnv * env, jint) { return call(env); } });
	}
	points.push_back({ "backend", 0, [](FakeJvm & jvm, JNIEnv * env, jint) {
		return jvm.native<BackendNative>("backend")(env, nullptr);
	} });
	points.push_back({ "deviceName", 0, [](FakeJvm & jvm, JNIEnv * env, jint id) {
		return jvm.native<NameNative>("deviceName")(env, nullptr, id) == nullptr ? 0 : 1;
	} });
	for (const char * number : { "deviceVendor", "deviceProduct", "deviceBus", "deviceVersion" }) {
		points.push_back({ number, 0, [number](FakeJvm & jvm, JNIEnv * env, jint id) {
			return jvm.native<NumberNative>(number)(env, nullptr, id);
		} });
	}
	for (const char * code : { "buttonCode", "axisCode" }) {
		points.push_back({ code, -1, [code](FakeJvm & jvm, JNIEnv * env, jint id) {
			return jvm.native<CodeNative>(code)(env, nullptr, id, 0);
		} });
	}
	points.push_back({ "deviceCanRumble", 0, [](FakeJvm & jvm, JNIEnv * env, jint id) {
		return (jint) jvm.native<jboolean (JNICALL *)(JNIEnv *, jclass, jint)>("deviceCanRumble")(
			env, nullptr, id);
	} });
	points.push_back({ "deviceRumble", 0, [](FakeJvm & jvm, JNIEnv * env, jint id) {
		return (jint) jvm.native<jboolean (JNICALL *)(JNIEnv *, jclass, jint, jint, jint, jint)>(
			"deviceRumble")(env, nullptr, id, 65535, 65535, 1000);
	} });
	return points;
}

class BridgeForeignEnv : public BridgeTest, public ::testing::WithParamInterface<size_t> {};

/* While the main thread owns the library: a native thread calling the
   function with no environment or with the owner's, the owner calling it
   with none or another thread's, and another Java thread with the owner's.
   Each does nothing, makes no JNI call (the fake records any as a
   violation) and leaves the owner's library as it was. */
TEST_P(BridgeForeignEnv, DoesNothingAndMakesNoJniCall) {
	const EntryPoint point = entryPoints()[GetParam()];
	jvm->declaresDeviceNatives = true;
	jint id = startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_A);
	XInputStandin_connect(1);
	JNIEnv * owner = jvm->env();
	size_t versionsAsked = jvm->versionsAsked.size();

	jvm->runOnUnattachedThread([&] {
		EXPECT_EQ(point.nothing, point.call(*jvm, nullptr, id)) << "no environment, unattached";
		EXPECT_EQ(point.nothing, point.call(*jvm, owner, id)) << "the owner's environment, unattached";
	});
	EXPECT_EQ(point.nothing, point.call(*jvm, nullptr, id)) << "no environment, on the owner";
	EXPECT_EQ(point.nothing, point.call(*jvm, jvm->env(1), id)) << "another's environment, on the owner";
	jvm->runOnThread(1, [&](JNIEnv *) {
		EXPECT_EQ(point.nothing, point.call(*jvm, owner, id)) << "the owner's environment, on another";
	});

	expectRefusals(*jvm, {});
	EXPECT_EQ(Upcalls{}, take());
	EXPECT_FALSE(jvm->pending());
	EXPECT_EQ(0u, XInputStandin_setStateCalls(0)) << "no motor was touched";
	EXPECT_EQ(1, jvm->newGlobalRefs);
	EXPECT_EQ(0, jvm->deleteGlobalRefs);
	EXPECT_EQ(0u, jvm->liveLocals.size());
	EXPECT_GE(versionsAsked + 5, jvm->versionsAsked.size()) << "at most asks the VM whose environment it is";
	EXPECT_EQ(1, numDevices());
	processEvents();
	detectDevices();
	EXPECT_EQ((Upcalls{ downCall(id, 10), attachCall(id + 1, 14, 6) }), take()) << "the owner goes on";
}

std::string entryPointName(const ::testing::TestParamInfo<size_t> & info) {
	return entryPoints()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(EachEntryPoint, BridgeForeignEnv,
	::testing::Range<size_t>(0, 5 + kDeviceNatives), entryPointName);

TEST_F(BridgeTest, OnLoadWithoutAVmFailsWithoutAnyCall) {
	EXPECT_EQ(JNI_ERR, JNI_OnLoad(nullptr, nullptr));

	EXPECT_EQ(0u, jvm->versionsAsked.size());
	EXPECT_EQ(0u, jvm->findClassNames.size());
}

/* A JNIEnv address belongs to one living thread, but a VM may hand it to a
   thread started after that one ended. The owner here ends without shutdown;
   a new thread with the same JNIEnv is still another thread. The library
   stays owned by the ended thread, so the case runs in a child process. */
TEST_F(BridgeTest, ANewThreadWithTheJNIEnvOfTheEndedOwnerIsRefused) {
	auto run = [this] {
		load();
		jvm->runOnThread(1, [](JNIEnv * env) { callInit(env); });
		jvm->runOnThread(1, [](JNIEnv * env) { callProcessEvents(env); });
		bool refused = jvm->thrown.size() == 1 && jvm->thrown[0].thread == 1;
		fprintf(stderr, "%s\n", refused ? "refused" : "accepted as the owner");
		_Exit(refused ? 0 : 1);
	};
	EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "^refused");
	allocHooks_reset(); /* GoogleTest's own heap use around the child */
}

}
