/*
 * The Java bridge over the XInput backend and its stand-in, driven through a
 * fake JavaVM and JNIEnv. The fake fills only the table slots the bridge may
 * use; every other slot records an unexpected call. It also behaves like a
 * strict VM: a failed FindClass or GetStaticMethodID leaves an exception
 * pending, and any call other than the ones JNI allows while one is pending
 * is recorded as a violation, as is a use of a deleted or unknown reference.
 */
#include <gtest/gtest.h>
#include <jni.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "xinput_standin.h"

extern "C" {
jint JNI_OnLoad(JavaVM * vm, void * reserved);
void Java_com_corvanite_input_gamepad_NativeGamepad_init(JNIEnv * env, jobject unused);
void Java_com_corvanite_input_gamepad_NativeGamepad_shutdown(JNIEnv * env, jobject unused);
jint Java_com_corvanite_input_gamepad_NativeGamepad_numDevices(JNIEnv * env, jobject unused);
void Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices(JNIEnv * env, jobject unused);
void Java_com_corvanite_input_gamepad_NativeGamepad_processEvents(JNIEnv * env, jobject unused);
}

namespace {

const char * const kClassName = "com/corvanite/input/gamepad/NativeGamepad";

/* One static Java call as the VM received it: F arguments are read as double. */
struct Upcall {
	std::string method;
	std::vector<jint> ints;
	std::vector<double> floats;

	bool operator==(const Upcall & other) const {
		return method == other.method && ints == other.ints && floats == other.floats;
	}
};

void PrintTo(const Upcall & call, std::ostream * out) {
	const char * separator = "";

	*out << call.method << "(";
	for (jint value : call.ints) {
		*out << separator << value;
		separator = ", ";
	}
	out->precision(17);
	for (double value : call.floats) {
		*out << separator << value;
		separator = ", ";
	}
	*out << ")";
}

Upcall attachCall(jint id, jint buttons, jint axes) { return Upcall{ "deviceAttachCallback", { id, buttons, axes }, {} }; }
Upcall removeCall(jint id) { return Upcall{ "deviceRemoveCallback", { id }, {} }; }
Upcall downCall(jint id, jint button) { return Upcall{ "buttonDownCallback", { id, button }, {} }; }
Upcall upCall(jint id, jint button) { return Upcall{ "buttonUpCallback", { id, button }, {} }; }
Upcall axisCall(jint id, jint axis, float value, float lastValue) {
	return Upcall{ "axisMovedCallback", { id, axis }, { (double) value, (double) lastValue } };
}

typedef std::vector<Upcall> Upcalls;

struct Lookup {
	std::string name;
	std::string signature;
	jclass clazz;
	jmethodID id;
};

class FakeJvm;
FakeJvm * fake = nullptr;

/* Handles and method identifiers are unique in the process, so that one kept
   from an earlier fake is never mistaken for one of the current fake. */
uintptr_t nextHandle = 0x1000;

void * newHandle() {
	nextHandle += 0x10;
	return reinterpret_cast<void *>(nextHandle);
}

std::string slotName(bool vmTable, size_t slot);

class FakeJvm {
public:
	/* Switches. */
	bool detached = false;        /* GetEnv answers JNI_EDETACHED */
	bool findClassFails = false;  /* FindClass returns null, NoClassDefFoundError pending */
	size_t failLookupAt = 0;      /* the n-th GetStaticMethodID (1-based) returns null, NoSuchMethodError pending */
	size_t throwAtUpcall = 0;     /* the Java method of the k-th upcall (1-based) throws */
	/* Java code run inside every upcall, before a throw. */
	std::function<void(const Upcall &)> onUpcall;

	/* Records. */
	Upcalls upcalls;
	std::vector<Lookup> lookups;
	std::vector<std::string> findClassNames;
	std::vector<jint> versionsAsked;
	std::vector<std::string> violations;
	int newGlobalRefs = 0;
	int deleteGlobalRefs = 0;
	int deleteLocalRefs = 0;
	bool pending = false;
	std::set<void *> liveLocals;
	std::set<void *> liveGlobals;

	FakeJvm();

	JavaVM * vm() { return &vm_; }
	JNIEnv * env() { return &env_; }

	/* The Java caller of the native catches whatever it left pending. */
	void returnToJava() { pending = false; }

	/* The one global reference held, or null (with a failure) when there is not exactly one. */
	jclass heldGlobal() {
		EXPECT_EQ(1u, liveGlobals.size()) << "global references held";
		return liveGlobals.size() == 1 ? static_cast<jclass>(*liveGlobals.begin()) : nullptr;
	}

	void violation(const std::string & what) { violations.push_back(what); }

	/* JNI allows only a few calls while an exception is pending; the bridge uses none but these. */
	void checkNotPending(const char * function) {
		if (pending) {
			violation(std::string(function) + " called with an exception pending");
		}
	}

	bool isLive(void * handle) { return liveLocals.count(handle) != 0 || liveGlobals.count(handle) != 0; }

	const Lookup * methodFor(jmethodID id) {
		for (const Lookup & lookup : lookups) {
			if (lookup.id == id && id != nullptr) {
				return &lookup;
			}
		}
		return nullptr;
	}

private:
	JNINativeInterface_ nativeTable_;
	JNIInvokeInterface_ invokeTable_;
	JavaVM vm_;
	JNIEnv env_;
};

/* ---- Filled slots ---------------------------------------------------- */

jint JNICALL fakeGetEnv(JavaVM *, void ** penv, jint version) {
	fake->versionsAsked.push_back(version);
	if (fake->detached) {
		*penv = nullptr;
		return JNI_EDETACHED;
	}
	*penv = fake->env();
	return JNI_OK;
}

jclass JNICALL fakeFindClass(JNIEnv *, const char * name) {
	fake->checkNotPending("FindClass");
	fake->findClassNames.push_back(name);
	if (fake->findClassFails || strcmp(name, kClassName) != 0) {
		fake->pending = true;
		return nullptr;
	}
	void * handle = newHandle();
	fake->liveLocals.insert(handle);
	return static_cast<jclass>(handle);
}

jobject JNICALL fakeNewGlobalRef(JNIEnv *, jobject object) {
	fake->checkNotPending("NewGlobalRef");
	fake->newGlobalRefs++;
	if (!fake->isLive(object)) {
		fake->violation("NewGlobalRef of a reference that is not live");
		return nullptr;
	}
	void * handle = newHandle();
	fake->liveGlobals.insert(handle);
	return static_cast<jobject>(handle);
}

void JNICALL fakeDeleteGlobalRef(JNIEnv *, jobject object) {
	fake->deleteGlobalRefs++;
	if (fake->liveGlobals.erase(object) == 0) {
		fake->violation("DeleteGlobalRef of a reference that is not a live global one");
	}
}

void JNICALL fakeDeleteLocalRef(JNIEnv *, jobject object) {
	fake->deleteLocalRefs++;
	if (fake->liveLocals.erase(object) == 0) {
		fake->violation("DeleteLocalRef of a reference that is not a live local one");
	}
}

jmethodID JNICALL fakeGetStaticMethodID(JNIEnv *, jclass clazz, const char * name, const char * signature) {
	fake->checkNotPending("GetStaticMethodID");
	if (!fake->isLive(clazz)) {
		fake->violation(std::string("GetStaticMethodID on a reference that is not live: ") + name);
	}
	Lookup lookup{ name, signature, clazz, nullptr };
	if (fake->lookups.size() + 1 == fake->failLookupAt) {
		fake->pending = true;
	} else {
		lookup.id = static_cast<jmethodID>(newHandle());
	}
	fake->lookups.push_back(lookup);
	return lookup.id;
}

void JNICALL fakeCallStaticVoidMethodV(JNIEnv *, jclass clazz, jmethodID id, va_list args) {
	fake->checkNotPending("CallStaticVoidMethodV");
	if (fake->liveGlobals.count(clazz) == 0) {
		fake->violation("upcall on a class reference that is not a live global one");
	}
	const Lookup * lookup = fake->methodFor(id);
	if (lookup == nullptr) {
		fake->violation("upcall with a method identifier the VM did not hand out");
		return;
	}
	Upcall call{ lookup->name, {}, {} };
	for (size_t i = 1; i < lookup->signature.size() && lookup->signature[i] != ')'; i++) {
		if (lookup->signature[i] == 'I') {
			call.ints.push_back(va_arg(args, jint));
		} else if (lookup->signature[i] == 'F') {
			call.floats.push_back(va_arg(args, jdouble));
		} else {
			fake->violation("upcall of an unexpected signature " + lookup->signature);
			return;
		}
	}
	fake->upcalls.push_back(call);
	size_t number = fake->upcalls.size();
	if (fake->onUpcall) {
		fake->onUpcall(call);
	}
	if (number == fake->throwAtUpcall) {
		fake->pending = true;
	}
}

jboolean JNICALL fakeExceptionCheck(JNIEnv *) {
	return fake->pending ? JNI_TRUE : JNI_FALSE;
}

/* ---- Every other slot ------------------------------------------------ */

template <bool VmTable, size_t Slot>
void * JNICALL unexpectedSlot() {
	fake->violation("unexpected call of " + slotName(VmTable, Slot));
	return nullptr;
}

typedef void * (JNICALL * AnySlot)();

template <bool VmTable, size_t... Slots>
void fillUnexpected(void * table, std::index_sequence<Slots...>) {
	AnySlot slots[] = { &unexpectedSlot<VmTable, Slots>... };
	memcpy(table, slots, sizeof(slots));
}

template <typename Table>
constexpr size_t slotCount() {
	static_assert(sizeof(Table) % sizeof(AnySlot) == 0, "a table of pointers");
	return sizeof(Table) / sizeof(AnySlot);
}

#define SLOT_OF(table, member) { offsetof(table, member) / sizeof(AnySlot), #member }

/* Names of the slots a bridge might plausibly reach for by mistake. */
std::string slotName(bool vmTable, size_t slot) {
	static const std::pair<size_t, const char *> vmNames[] = {
		SLOT_OF(JNIInvokeInterface_, DestroyJavaVM),
		SLOT_OF(JNIInvokeInterface_, AttachCurrentThread),
		SLOT_OF(JNIInvokeInterface_, DetachCurrentThread),
		SLOT_OF(JNIInvokeInterface_, AttachCurrentThreadAsDaemon),
	};
	static const std::pair<size_t, const char *> envNames[] = {
		SLOT_OF(JNINativeInterface_, ExceptionOccurred),
		SLOT_OF(JNINativeInterface_, ExceptionDescribe),
		SLOT_OF(JNINativeInterface_, ExceptionClear),
		SLOT_OF(JNINativeInterface_, GetJavaVM),
		SLOT_OF(JNINativeInterface_, GetObjectClass),
		SLOT_OF(JNINativeInterface_, GetMethodID),
		SLOT_OF(JNINativeInterface_, CallStaticVoidMethod),
		SLOT_OF(JNINativeInterface_, CallStaticVoidMethodA),
		SLOT_OF(JNINativeInterface_, CallVoidMethodV),
		SLOT_OF(JNINativeInterface_, NewLocalRef),
		SLOT_OF(JNINativeInterface_, NewWeakGlobalRef),
		SLOT_OF(JNINativeInterface_, ThrowNew),
		SLOT_OF(JNINativeInterface_, PushLocalFrame),
		SLOT_OF(JNINativeInterface_, PopLocalFrame),
	};
	auto find = [slot](const auto & names) -> const char * {
		for (const auto & entry : names) {
			if (entry.first == slot) {
				return entry.second;
			}
		}
		return nullptr;
	};
	const char * name = vmTable ? find(vmNames) : find(envNames);
	if (name != nullptr) {
		return name;
	}
	return std::string(vmTable ? "JavaVM" : "JNIEnv") + " table slot " + std::to_string(slot);
}

FakeJvm::FakeJvm() {
	fillUnexpected<false>(&nativeTable_, std::make_index_sequence<slotCount<JNINativeInterface_>()>());
	fillUnexpected<true>(&invokeTable_, std::make_index_sequence<slotCount<JNIInvokeInterface_>()>());
	invokeTable_.GetEnv = fakeGetEnv;
	nativeTable_.FindClass = fakeFindClass;
	nativeTable_.NewGlobalRef = fakeNewGlobalRef;
	nativeTable_.DeleteGlobalRef = fakeDeleteGlobalRef;
	nativeTable_.DeleteLocalRef = fakeDeleteLocalRef;
	nativeTable_.GetStaticMethodID = fakeGetStaticMethodID;
	nativeTable_.CallStaticVoidMethodV = fakeCallStaticVoidMethodV;
	nativeTable_.ExceptionCheck = fakeExceptionCheck;
	vm_.functions = &invokeTable_;
	env_.functions = &nativeTable_;
}

/* ---- Fixture ----------------------------------------------------------- */

class BridgeTest : public ::testing::Test {
protected:
	std::unique_ptr<FakeJvm> jvm;

	/* A fresh fake, the bridge and backend stopped, the stand-in reset. A
	   class reference left by an earlier case shows up as a violation here. */
	void SetUp() override {
		jvm.reset(new FakeJvm());
		fake = jvm.get();
		shutdown();
		XInputStandin_reset();
		allocHooks_reset();
	}

	/* Stops everything, then checks that the fake saw no fault and nothing is left held. */
	void TearDown() override {
		jvm->onUpcall = nullptr;
		jvm->returnToJava();
		shutdown();
		for (const std::string & what : jvm->violations) {
			ADD_FAILURE() << what;
		}
		EXPECT_EQ(0u, jvm->liveGlobals.size()) << "global references left after shutdown";
		EXPECT_EQ(0, allocHooks_liveBlocks()) << "blocks left allocated after shutdown";
		fake = nullptr;
		jvm.reset();
	}

	jint onLoad() { return JNI_OnLoad(jvm->vm(), nullptr); }
	void load() { ASSERT_EQ(JNI_VERSION_1_6, onLoad()) << "JNI_OnLoad"; }
	void init() { Java_com_corvanite_input_gamepad_NativeGamepad_init(jvm->env(), nullptr); }
	void shutdown() { Java_com_corvanite_input_gamepad_NativeGamepad_shutdown(jvm->env(), nullptr); }
	jint numDevices() { return Java_com_corvanite_input_gamepad_NativeGamepad_numDevices(jvm->env(), nullptr); }
	void detectDevices() { Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices(jvm->env(), nullptr); }
	void processEvents() { Java_com_corvanite_input_gamepad_NativeGamepad_processEvents(jvm->env(), nullptr); }

	/* The upcalls so far, forgetting them. */
	Upcalls take() {
		Upcalls taken = jvm->upcalls;
		jvm->upcalls.clear();
		jvm->throwAtUpcall = 0;
		return taken;
	}

	/* The Java method of the next upcall throws. */
	void throwAtNextUpcall() { jvm->throwAtUpcall = jvm->upcalls.size() + 1; }

	/* Loaded and started with controllers at these user indexes; returns the
	   identifier announced for the first one, the attaches forgotten. */
	jint startWith(std::initializer_list<DWORD> userIndexes) {
		for (DWORD userIndex : userIndexes) {
			XInputStandin_connect(userIndex);
		}
		load();
		init();
		Upcalls attaches = take();
		EXPECT_EQ(userIndexes.size(), attaches.size()) << "attaches at init";
		return attaches.empty() || attaches[0].ints.empty() ? -1 : attaches[0].ints[0];
	}
};

/* ---- JNI_OnLoad -------------------------------------------------------- */

TEST_F(BridgeTest, OnLoadTakesTheClassAndLooksUpTheFiveCallbacksInOrder) {
	EXPECT_EQ(0x10006, onLoad());

	EXPECT_EQ(std::vector<jint>{ JNI_VERSION_1_6 }, jvm->versionsAsked);
	EXPECT_EQ(std::vector<std::string>{ kClassName }, jvm->findClassNames);
	EXPECT_EQ(1, jvm->newGlobalRefs);
	EXPECT_EQ(1, jvm->deleteLocalRefs) << "the local class reference is dropped";
	EXPECT_EQ(0u, jvm->liveLocals.size());
	jclass global = jvm->heldGlobal();
	const std::pair<const char *, const char *> expected[] = {
		{ "deviceAttachCallback", "(III)V" },
		{ "deviceRemoveCallback", "(I)V" },
		{ "buttonDownCallback", "(II)V" },
		{ "buttonUpCallback", "(II)V" },
		{ "axisMovedCallback", "(IIFF)V" },
	};
	ASSERT_EQ(5u, jvm->lookups.size());
	for (size_t i = 0; i < 5; i++) {
		EXPECT_EQ(expected[i].first, jvm->lookups[i].name) << "lookup " << i;
		EXPECT_EQ(expected[i].second, jvm->lookups[i].signature) << "lookup " << i;
		EXPECT_EQ(global, jvm->lookups[i].clazz) << "lookup " << i << " on the global reference";
	}
	EXPECT_FALSE(jvm->pending);
	EXPECT_EQ(Upcalls{}, jvm->upcalls);
}

TEST_F(BridgeTest, OnLoadWithoutTheClassFailsAndLeavesTheErrorPending) {
	jvm->findClassFails = true;

	EXPECT_EQ(JNI_ERR, onLoad());

	EXPECT_EQ(1u, jvm->findClassNames.size());
	EXPECT_TRUE(jvm->pending) << "NoClassDefFoundError must reach System.load";
	EXPECT_EQ(0, jvm->newGlobalRefs);
	EXPECT_EQ(0u, jvm->lookups.size());
	EXPECT_EQ(0, jvm->deleteLocalRefs);
	EXPECT_EQ(0, jvm->deleteGlobalRefs);
}

TEST_F(BridgeTest, OnLoadOnADetachedThreadFailsWithoutAnyCall) {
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
	EXPECT_TRUE(jvm->pending) << "NoSuchMethodError must reach System.load";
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
	static const char * const names[] = { "", "Attach", "Remove", "ButtonDown", "ButtonUp", "AxisMoved" };

	return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EachCallback, BridgeLookupFailure, ::testing::Values(1, 2, 3, 4, 5), lookupName);

/* ---- What crosses into Java ----------------------------------------------- */

TEST_F(BridgeTest, AttachCarriesButtonsBeforeAxes) {
	XInputStandin_connect(2);
	load();

	init();

	ASSERT_EQ(1u, Gamepad_numDevices());
	jint id = (jint) Gamepad_deviceAtIndex(0)->deviceID;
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
		XInputStandin_setButtons(0, 0);
		processEvents();
		EXPECT_EQ(Upcalls{ upCall(id, row.button) }, take());
	}
}

/* The VM reads each F argument as a double; it must equal the float value
   exactly, new value first, then the previous one. */
TEST_F(BridgeTest, AxisValuesCrossAsTheFloatValues) {
	jint id = startWith({ 0 });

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
	XInputStandin_connect(0);
	load();
	jvm->detached = true;

	init();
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
	void expectDeliveredOverTwoCalls(const std::function<void()> & call, const Upcalls & first, const Upcalls & second) {
		throwAtNextUpcall();
		call();
		EXPECT_EQ(first, take()) << "first call";
		EXPECT_TRUE(jvm->pending) << "the exception is left for the Java caller";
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

	expectDeliveredOverTwoCalls([this] { processEvents(); }, { downCall(id, 10) }, { downCall(id, 11) });
}

TEST_F(BridgeThrowingCallback, AButtonAndAnAxis) {
	jint id = startWith({ 0 });
	XInputStandin_setButtons(0, XINPUT_GAMEPAD_X);
	XInputStandin_setLeftStick(0, 100, 0);

	expectDeliveredOverTwoCalls([this] { processEvents(); },
		{ downCall(id, 12) }, { axisCall(id, 0, 100 / 32767.0f, 0.0f) });
}

TEST_F(BridgeThrowingCallback, TwoAxesOfOneStick) {
	jint id = startWith({ 0 });
	XInputStandin_setRightStick(0, -200, 300);

	expectDeliveredOverTwoCalls([this] { processEvents(); },
		{ axisCall(id, 2, -200 / 32767.0f, 0.0f) }, { axisCall(id, 3, 300 / 32767.0f, 0.0f) });
}

TEST_F(BridgeThrowingCallback, TwoControllersUnplugged) {
	jint first = startWith({ 0, 1 });
	XInputStandin_disconnect(0);
	XInputStandin_disconnect(1);

	expectDeliveredOverTwoCalls([this] { processEvents(); }, { removeCall(first) }, { removeCall(first + 1) });
	EXPECT_EQ(0, numDevices());
}

TEST_F(BridgeThrowingCallback, TwoControllersPluggedIn) {
	startWith({});
	XInputStandin_connect(0);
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
		EXPECT_EQ(!row.caught, jvm->pending);
		jvm->returnToJava();
		jvm->onUpcall = nullptr;
		processEvents();
		EXPECT_EQ(row.caught ? Upcalls{} : Upcalls{ downCall(id, 11) }, take()) << "second call";
	}
}

/* A removal can be due while an exception is pending (on HID it comes from
   the run loop, after any Java code): no call may be made then. */
TEST_F(BridgeThrowingCallback, RemovalWithAnExceptionPendingMakesNoCall) {
	startWith({ 0 });
	XInputStandin_disconnect(0);
	jvm->pending = true;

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
	jvm->heldGlobal();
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
	EXPECT_TRUE(jvm->pending) << "the error is left for the Java caller of init";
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

TEST_F(BridgeTest, NothingHappensBeforeInit) {
	XInputStandin_connect(0);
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
	jvm->onUpcall = [this](const Upcall &) { shutdown(); };

	processEvents();

	EXPECT_EQ(Upcalls{ downCall(id, 10) }, take());
	EXPECT_EQ(1, jvm->deleteGlobalRefs);
	EXPECT_EQ(0, numDevices());
}

}
