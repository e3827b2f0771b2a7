/*
 * The strict fake JavaVM and JNIEnv (fake_jvm.h): the filled table slots,
 * the unexpected-call slots, and the per-thread bookkeeping.
 */
#include "fake_jvm.h"
#include "stickwire_callbacks.h"

#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include <sstream>
#include <thread>
#include <utility>

// Builds JNI function tables whose handled slots act out a small VM and whose remaining slots
// record a violation. Calls reach the slots as plain C function pointers, so they find their state
// through the current fake, and per-thread numbers select the JNIEnv and the pending-exception
// flag. Handles are made-up numbers: the live maps tie references to class names, and the lookups
// tie method identifiers to signatures, which later drive how upcall arguments are read. A broken
// rule is appended to the violations instead of stopping the program, so a test must look at that
// list. The records have no locking, and the thread helpers join before they return.
#define ILLEGAL_STATE_EXCEPTION "java/lang/IllegalStateException"

namespace {

FakeJvm * currentFake = nullptr;
// Index into envs_ and pending_. It is 0 on a thread that did not go through runOnThread, so the
// unattached flag has to be tested separately.
thread_local int threadNumber = 0;
/* Set on a thread started by runOnUnattachedThread. */
thread_local bool unattached = false;

// The invoke table and the JavaVM live outside the class so that a JavaVM pointer kept across
// fakes stays valid. The JNIEnv table belongs to each fake instead.
JNIInvokeInterface_ invokeTable;
JavaVM processVm;

/* Handles and method identifiers are unique in the process, so that one kept
   from an earlier fake is never mistaken for one of the current fake. */
uintptr_t nextHandle = 0x1000;

// Serves references and method identifiers alike, so the two never share a value. The first handle
// is 0x1010, the next 0x1020; they are compared and used as map keys, never dereferenced.
void * newHandle() {
	nextHandle += 0x10;
	return reinterpret_cast<void *>(nextHandle);
}


/* The jar's device natives, declared only when declaresDeviceNatives is set
   and then those named in declaredDeviceNatives. */
const std::pair<const char *, const char *> deviceNatives[] = {
	{ "backend", "()I" },
	{ "deviceName", "(I)Ljava/lang/String;" },
	{ "deviceVendor", "(I)I" },
	{ "deviceProduct", "(I)I" },
	{ "deviceBus", "(I)I" },
	{ "deviceVersion", "(I)I" },
	{ "buttonCode", "(II)I" },
	{ "axisCode", "(II)I" },
	{ "deviceCanRumble", "(I)Z" },
	{ "deviceRumble", "(IIII)Z" },
};

// N is deduced from the array, so the loop needs no separate count. Both strings must match:
// "deviceName" with "(I)I" is not listed, because its signature returns a String.
template <size_t N>
bool listed(const std::pair<const char *, const char *> (&methods)[N], const char * name,
		const char * signature) {
	for (const auto & method : methods) {
		if (strcmp(method.first, name) == 0 && strcmp(method.second, signature) == 0) {
			return true;
		}
	}
	return false;
}

FakeJvm * fake() { return currentFake; }

/* The one identifier StickwireLoader.bridgeLoading has. */
jmethodID loaderMethod() {
	// Only the address matters; the int is never read. Being static, it gives the same identifier
	// under every fake, without an entry in lookups.
	static int method;
	return reinterpret_cast<jmethodID>(&method);
}

bool declaredDeviceNative(const char * name, const char * signature) {
	return fake()->declaresDeviceNatives && fake()->declaredDeviceNatives.count(name) != 0
		&& listed(deviceNatives, name, signature);
}

/* The callbacks NativeGamepad declares. */
bool declaredCallback(const char * name, const char * signature) {
	for (const StickwireCallbackMethod & method : stickwireCallbacks) {
		if (strcmp(method.name, name) == 0 && strcmp(method.signature, signature) == 0) {
			return true;
		}
	}
	return false;
}

/* Anything else is not found. */
bool declaredByNativeGamepad(const char * name, const char * signature) {
	return declaredCallback(name, signature) || declaredDeviceNative(name, signature);
}

/* The class a live reference names, or null when the reference is not live. */
const std::string * classOf(jobject object) {
	auto local = fake()->liveLocals.find(object);
	if (local != fake()->liveLocals.end()) {
		return &local->second;
	}
	auto global = fake()->liveGlobals.find(object);
	return global != fake()->liveGlobals.end() ? &global->second : nullptr;
}

/* ---- Filled slots ---------------------------------------------------- */

bool supportedVersion(jint version) {
	return version == JNI_VERSION_1_1 || version == JNI_VERSION_1_2 || version == JNI_VERSION_1_4
		|| version == JNI_VERSION_1_6 || version == JNI_VERSION_1_8;
}

jint JNICALL fakeGetEnv(JavaVM * vm, void ** penv, jint version) {
	*penv = nullptr;
	// With no current fake there is nothing to record into, so this test must come before the
	// first use of fake(). An unattached thread's question is therefore not in versionsAsked,
	// while one asked under the detached switch is.
	if (fake() == nullptr || unattached) {
		return JNI_EDETACHED;
	}
	fake()->versionsAsked.push_back(version);
	if (vm != fake()->vm()) {
		fake()->violation("GetEnv on another JavaVM");
	}
	if (fake()->detached) {
		return JNI_EDETACHED;
	}
	if (!supportedVersion(version)) {
		return JNI_EVERSION;
	}
	*penv = fake()->env();
	return JNI_OK;
}

jclass JNICALL fakeFindClass(JNIEnv * env, const char * name) {
	fake()->checkNotPending(env, "FindClass");
	if (strcmp(name, FAKE_JVM_LOADER) == 0) {
		if (!fake()->declaresLoader) {
			fake()->setPending(env);
			return nullptr;
		}
		void * handle = newHandle();
		fake()->liveLocals[handle] = name;
		return static_cast<jclass>(handle);
	}
	// The loader branch has already returned, so this list holds the other names asked for, failed
	// ones included.
	fake()->findClassNames.push_back(name);
	// NativeGamepad is found unless findClassFails is set; of the remaining names only
	// IllegalStateException is known. An unknown name gives null with an exception pending, which
	// the caller must clear before most other calls.
	bool known = strcmp(name, FAKE_JVM_NATIVE_GAMEPAD) == 0 ? !fake()->findClassFails
		: strcmp(name, ILLEGAL_STATE_EXCEPTION) == 0;
	if (!known) {
		fake()->setPending(env);
		return nullptr;
	}
	void * handle = newHandle();
	fake()->liveLocals[handle] = name;
	return static_cast<jclass>(handle);
}

jobject JNICALL fakeNewGlobalRef(JNIEnv * env, jobject object) {
	fake()->checkNotPending(env, "NewGlobalRef");
	// Counted before the reference is checked, so the number is of calls made, not of references
	// created. The live maps tell what really exists.
	fake()->newGlobalRefs++;
	const std::string * className = classOf(object);
	if (className == nullptr) {
		fake()->violation("NewGlobalRef of a reference that is not live");
		return nullptr;
	}
	void * handle = newHandle();
	// The new handle gets its own copy of the class name, so the global reference outlives the
	// local one it was made from.
	fake()->liveGlobals[handle] = *className;
	return static_cast<jobject>(handle);
}

void JNICALL fakeDeleteGlobalRef(JNIEnv * env, jobject object) {
	fake()->checkEnv(env, "DeleteGlobalRef");
	fake()->deleteGlobalRefs++;
	if (fake()->liveGlobals.erase(object) == 0) {
		fake()->violation("DeleteGlobalRef of a reference that is not a live global one");
	}
}

void JNICALL fakeDeleteLocalRef(JNIEnv * env, jobject object) {
	fake()->checkEnv(env, "DeleteLocalRef");
	const std::string * className = classOf(object);
	// Must run before the erase below, which destroys the name className points to. A reference
	// that is not live still counts as a deletion; only a live loader reference is left out.
	if (className == nullptr || *className != FAKE_JVM_LOADER) {
		fake()->deleteLocalRefs++;
	}
	if (fake()->liveLocals.erase(object) == 0) {
		fake()->violation("DeleteLocalRef of a reference that is not a live local one");
	}
}

jmethodID JNICALL fakeGetStaticMethodID(JNIEnv * env, jclass clazz, const char * name,
		const char * signature) {
	fake()->checkNotPending(env, "GetStaticMethodID");
	const std::string * className = classOf(clazz);
	if (className == nullptr) {
		fake()->violation(std::string("GetStaticMethodID on a reference that is not live: ") + name);
	}
	if (className != nullptr && *className == FAKE_JVM_LOADER) {
		if (fake()->loaderHasMethod && strcmp(name, "bridgeLoading") == 0 && strcmp(signature, "()V") == 0) {
			return loaderMethod();
		}
		fake()->setPending(env);
		return nullptr;
	}
	Lookup lookup{ name, signature, clazz, nullptr };
	bool found = className != nullptr && *className == FAKE_JVM_NATIVE_GAMEPAD
		&& declaredByNativeGamepad(name, signature);
	// The size plus one is the 1-based number of this lookup: with two recorded and failLookupAt
	// at 3, this one fails. A value of 0 never matches. Loader lookups returned earlier and do not
	// shift the count.
	if (!found || fake()->lookups.size() + 1 == fake()->failLookupAt) {
		fake()->setPending(env);
	} else {
		lookup.id = static_cast<jmethodID>(newHandle());
	}
	// A failed lookup is kept too, with a null identifier, so that the numbering goes on and a
	// test can see what was asked.
	fake()->lookups.push_back(lookup);
	return lookup.id;
}

/* Reads the arguments as the VM would, by the method's signature. */
bool readArguments(const Lookup & method, va_list args, Upcall * call) {
	// Starts at 1 to skip the opening parenthesis and stops at the closing one, so the return type
	// is not read. For "(IIFF)V" it takes two jints, then two doubles.
	for (size_t i = 1; i < method.signature.size() && method.signature[i] != ')'; i++) {
		if (method.signature[i] == 'I') {
			call->ints.push_back(va_arg(args, jint));
		} else if (method.signature[i] == 'F') {
			// C varargs promote a float to double, so reading a jfloat here would be undefined
			// behaviour.
			call->floats.push_back(va_arg(args, jdouble));
		} else {
			fake()->violation("upcall of an unexpected signature " + method.signature);
			return false;
		}
	}
	return true;
}

void JNICALL fakeCallStaticVoidMethodV(JNIEnv * env, jclass clazz, jmethodID id, va_list args) {
	fake()->checkNotPending(env, "CallStaticVoidMethodV");
	// Has to come before methodFor, which searches lookups and would not find the loader's
	// identifier.
	if (id == loaderMethod()) {
		const std::string * className = classOf(clazz);
		if (className == nullptr || *className != FAKE_JVM_LOADER) {
			fake()->violation("bridgeLoading called on a reference that is not live StickwireLoader");
		}
		// The old value is 0 on the first call only, so later calls raise the counter but leave
		// the snapshot alone.
		if (fake()->loaderTold++ == 0) {
			fake()->classLookupsBeforeLoaderTold = fake()->findClassNames.size();
		}
		return;
	}
	// Searches the global map alone: a live local reference to the right class is still a
	// violation. The upcall is recorded all the same, so a test sees both.
	auto global = fake()->liveGlobals.find(clazz);
	if (global == fake()->liveGlobals.end() || global->second != FAKE_JVM_NATIVE_GAMEPAD) {
		fake()->violation("upcall on a reference that is not a live global one to NativeGamepad");
	}
	const Lookup * method = fake()->methodFor(id);
	if (method == nullptr) {
		fake()->violation("upcall with a method identifier the VM did not hand out");
		return;
	}
	Upcall call{ method->name, {}, {} };
	if (!readArguments(*method, args, &call)) {
		return;
	}
	fake()->upcalls.push_back(call);
	// Taken before onUpcall runs, because code in there may cause further upcalls that lengthen
	// the list. The throw then still belongs to this call and not to a nested one.
	size_t number = fake()->upcalls.size();
	if (fake()->onUpcall) {
		fake()->onUpcall(call);
	}
	if (number == fake()->throwAtUpcall) {
		fake()->setPending(env);
	}
}

/* As a VM does: every method must be a native the class declares, else
   NoSuchMethodError and nothing of this call is bound. */
jint JNICALL fakeRegisterNatives(JNIEnv * env, jclass clazz, const JNINativeMethod * methods,
		jint count) {
	fake()->checkNotPending(env, "RegisterNatives");
	const std::string * className = classOf(clazz);
	if (className == nullptr || *className != FAKE_JVM_NATIVE_GAMEPAD) {
		fake()->violation("RegisterNatives on a reference that is not live NativeGamepad");
		return JNI_ERR;
	}
	for (jint i = 0; i < count; i++) {
		if (!declaredDeviceNative(methods[i].name, methods[i].signature)) {
			fake()->setPending(env);
			return JNI_ERR;
		}
	}
	// Reached only when the loop above accepted every entry. Merging the two loops would leave the
	// earlier entries bound when a later one is refused. Binding a name again replaces its
	// function.
	for (jint i = 0; i < count; i++) {
		fake()->registered[methods[i].name] = methods[i].fnPtr;
	}
	return JNI_OK;
}

void JNICALL fakeExceptionClear(JNIEnv * env) {
	fake()->checkEnv(env, "ExceptionClear");
	fake()->exceptionsCleared++;
	// Clears the flag of the thread that owns env, which is the calling thread only when the
	// caller obeys the rule checkEnv tests.
	fake()->returnToJava(fake()->threadOf(env));
}

jstring JNICALL fakeNewString(JNIEnv * env, const jchar * units, jsize count) {
	fake()->checkNotPending(env, "NewString");
	void * handle = newHandle();
	fake()->liveLocals[handle] = "java/lang/String";
	// The same handle is the key in liveLocals and in strings; takeString removes both. The length
	// comes from count, so the units need no terminator and may contain zeros.
	fake()->strings[handle] = std::u16string(units, units + count);
	return static_cast<jstring>(handle);
}

jint JNICALL fakeThrowNew(JNIEnv * env, jclass clazz, const char * message) {
	fake()->checkNotPending(env, "ThrowNew");
	const std::string * className = classOf(clazz);
	if (className == nullptr) {
		fake()->violation("ThrowNew with a reference that is not live");
		return JNI_ERR;
	}
	std::string text = message != nullptr ? message : "";
	fake()->thrown.push_back(Thrown{ *className, text, fake()->threadOf(env) });
	// JNI_OK means that the throw worked: the exception is now pending, and the calls guarded by
	// checkNotPending are violations until it is cleared.
	fake()->setPending(env);
	return JNI_OK;
}

jboolean JNICALL fakeExceptionCheck(JNIEnv * env) {
	fake()->checkEnv(env, "ExceptionCheck");
	return fake()->pending(fake()->threadOf(env)) ? JNI_TRUE : JNI_FALSE;
}

/* ---- Every other slot ------------------------------------------------ */

std::string slotName(bool vmTable, size_t slot);

// A call through a table does not say which slot it used, so each slot gets its own instantiation
// with the number built in.
template <bool VmTable, size_t Slot>
void * JNICALL unexpectedSlot() {
	fake()->violation("unexpected call of " + slotName(VmTable, Slot));
	return nullptr;
}

typedef void * (JNICALL * AnySlot)();

// Expands 0 to N-1 into one function address per slot and copies them over the whole table. It
// overwrites whatever was there, so the handled slots must be assigned afterwards.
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

// Turns a member's byte offset into its slot index. With 8-byte pointers DestroyJavaVM lies at
// offset 24, behind three reserved pointers, and so is slot 3.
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
		SLOT_OF(JNINativeInterface_, Throw),
		SLOT_OF(JNINativeInterface_, ExceptionOccurred),
		SLOT_OF(JNINativeInterface_, ExceptionDescribe),
		SLOT_OF(JNINativeInterface_, GetJavaVM),
		SLOT_OF(JNINativeInterface_, GetObjectClass),
		SLOT_OF(JNINativeInterface_, GetMethodID),
		SLOT_OF(JNINativeInterface_, CallStaticVoidMethod),
		SLOT_OF(JNINativeInterface_, CallStaticVoidMethodA),
		SLOT_OF(JNINativeInterface_, CallVoidMethodV),
		SLOT_OF(JNINativeInterface_, NewLocalRef),
		SLOT_OF(JNINativeInterface_, NewWeakGlobalRef),
		SLOT_OF(JNINativeInterface_, PushLocalFrame),
		SLOT_OF(JNINativeInterface_, PopLocalFrame),
	};
	// The parameter is generic because the two arrays differ in length and so in type. A slot
	// without an entry gives null and is reported by its number.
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

}

/* ---- Upcalls ---------------------------------------------------------- */

Upcall attachCall(jint id, jint buttons, jint axes) {
	// The names come from the callback table that declaredCallback also searches, so expected
	// upcalls and accepted lookups cannot drift apart.
	return Upcall{ stickwireCallbacks[STICKWIRE_CALLBACK_ATTACH].name, { id, buttons, axes }, {} };
}

Upcall removeCall(jint id) {
	return Upcall{ stickwireCallbacks[STICKWIRE_CALLBACK_REMOVE].name, { id }, {} };
}

Upcall downCall(jint id, jint button) {
	return Upcall{ stickwireCallbacks[STICKWIRE_CALLBACK_BUTTON_DOWN].name, { id, button }, {} };
}

Upcall upCall(jint id, jint button) {
	return Upcall{ stickwireCallbacks[STICKWIRE_CALLBACK_BUTTON_UP].name, { id, button }, {} };
}

Upcall axisCall(jint id, jint axis, float value, float lastValue) {
	// Widened from float just as varargs widen the real call, so exact comparison works. 0.1f
	// becomes about 0.10000000149 on both sides; a double 0.1 would not match.
	return Upcall{ stickwireCallbacks[STICKWIRE_CALLBACK_AXIS_MOVED].name, { id, axis },
		{ (double) value, (double) lastValue } };
}

std::string describeUpcall(const Upcall & call) {
	std::ostringstream out;
	const char * separator = "";

	// Seventeen significant digits tell any two different doubles apart, so values that compare
	// unequal do not print alike.
	out.precision(17);
	out << call.method << "(";
	for (jint value : call.ints) {
		out << separator << value;
		separator = ", ";
	}
	for (double value : call.floats) {
		out << separator << value;
		separator = ", ";
	}
	out << ")";
	return out.str();
}

/* ---- The fake ---------------------------------------------------------- */

FakeJvm::FakeJvm() {
	// Both tables are filled with the recording slots first; the assignments below then replace
	// the handled ones. In the opposite order they would be lost.
	fillUnexpected<false>(&nativeTable_, std::make_index_sequence<slotCount<JNINativeInterface_>()>());
	fillUnexpected<true>(&invokeTable, std::make_index_sequence<slotCount<JNIInvokeInterface_>()>());
	invokeTable.GetEnv = fakeGetEnv;
	nativeTable_.FindClass = fakeFindClass;
	nativeTable_.NewGlobalRef = fakeNewGlobalRef;
	nativeTable_.DeleteGlobalRef = fakeDeleteGlobalRef;
	nativeTable_.DeleteLocalRef = fakeDeleteLocalRef;
	nativeTable_.GetStaticMethodID = fakeGetStaticMethodID;
	nativeTable_.CallStaticVoidMethodV = fakeCallStaticVoidMethodV;
	nativeTable_.ThrowNew = fakeThrowNew;
	nativeTable_.ExceptionCheck = fakeExceptionCheck;
	nativeTable_.ExceptionClear = fakeExceptionClear;
	nativeTable_.RegisterNatives = fakeRegisterNatives;
	nativeTable_.NewString = fakeNewString;
	processVm.functions = &invokeTable;
	for (const auto & method : deviceNatives) {
		declaredDeviceNatives.insert(method.first);
	}
	for (int thread = 0; thread < FAKE_JVM_THREADS; thread++) {
		envs_[thread].functions = &nativeTable_;
		pending_[thread] = false;
	}
	currentFake = this;
}

FakeJvm::~FakeJvm() {
	// A newer fake may have taken over already; destroying the older one must not clear it. The
	// older one does not become current again either.
	if (currentFake == this) {
		currentFake = nullptr;
	}
}

FakeJvm * FakeJvm::current() { return currentFake; }

JavaVM * FakeJvm::vm() { return &processVm; }

JNIEnv * FakeJvm::env(int thread) {
	// A negative number means the calling thread: inside runOnThread(2, ...) env() gives envs_[2].
	// Other numbers must be below FAKE_JVM_THREADS, as the index is used unchecked.
	return &envs_[thread < 0 ? threadNumber : thread];
}

int FakeJvm::thisThread() const { return threadNumber; }

void FakeJvm::runOnThread(int thread, const std::function<void(JNIEnv *)> & body) {
	// A new thread starts with number 0, so the number is set before body runs. The join keeps the
	// captured references valid and orders body's records before the caller's reads. A C++
	// exception leaving body would end the process.
	std::thread system([this, thread, &body] {
		threadNumber = thread;
		body(env(thread));
	});
	system.join();
}

void FakeJvm::runOnUnattachedThread(const std::function<void()> & body) {
	std::thread system([&body] {
		// threadNumber stays 0 here, so without this flag the JNIEnv of thread 0 would pass as
		// this thread's own.
		unattached = true;
		body();
	});
	system.join();
}

bool FakeJvm::pending(int thread) const {
	return pending_[thread < 0 ? threadNumber : thread];
}

void FakeJvm::raise() { pending_[threadNumber] = true; }

/* UTF-16 back to UTF-8, so that a test compares plain text; a lone surrogate becomes "?". */
static std::string utf8Of(const std::u16string & units) {
	std::string text;

	for (size_t i = 0; i < units.size(); i++) {
		uint32_t point = units[i];
		if (point >= 0xD800 && point < 0xDC00 && i + 1 < units.size()
				&& units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
			// Joins a surrogate pair and, through the increment, skips its second half. D83D DE00
			// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80.
			point = 0x10000 + ((point - 0xD800) << 10) + (units[++i] - 0xDC00);
		} else if (point >= 0xD800 && point < 0xE000) {
			point = '?';
		}
		if (point < 0x80) {
			text += (char) point;
		} else if (point < 0x800) {
			text += (char) (0xC0 | point >> 6);
			text += (char) (0x80 | (point & 0x3F));
		} else if (point < 0x10000) {
			// Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
			text += (char) (0xE0 | point >> 12);
			text += (char) (0x80 | ((point >> 6) & 0x3F));
			text += (char) (0x80 | (point & 0x3F));
		} else {
			text += (char) (0xF0 | point >> 18);
			text += (char) (0x80 | ((point >> 12) & 0x3F));
			text += (char) (0x80 | ((point >> 6) & 0x3F));
			text += (char) (0x80 | (point & 0x3F));
		}
	}
	return text;
}

std::string FakeJvm::takeString(jstring string) {
	if (string == nullptr) {
		return "<null>";
	}
	auto found = strings.find(string);
	if (found == strings.end()) {
		violation("a string the VM did not make");
		return "<unknown>";
	}
	std::string text = utf8Of(found->second);
	// The text is copied out before the erase invalidates found. Taking the same string a second
	// time is therefore reported as unknown.
	strings.erase(found);
	liveLocals.erase(string);
	return text;
}

void FakeJvm::returnToJava(int thread) {
	pending_[thread < 0 ? threadNumber : thread] = false;
}

int FakeJvm::threadOf(JNIEnv * env) {
	for (int thread = 0; thread < FAKE_JVM_THREADS; thread++) {
		if (env == &envs_[thread]) {
			return thread;
		}
	}
	// Falls back to the calling thread so that callers can index pending_ with the result. One
	// unknown JNIEnv may add several violations, since a slot can ask more than once.
	violation("a JNIEnv the VM did not hand out");
	return threadNumber;
}

/* A JNIEnv is valid only on its own thread. */
void FakeJvm::checkEnv(JNIEnv * env, const char * function) {
	// Tested first because the comparison below would take this thread for thread 0. The violation
	// is only recorded, and the slot carries on after it.
	if (unattached) {
		violation(std::string(function) + " on a thread the VM does not know");
		return;
	}
	int owner = threadOf(env);
	if (owner != threadNumber) {
		violation(std::string(function) + " with the JNIEnv of thread " + std::to_string(owner)
			+ " on thread " + std::to_string(threadNumber));
	}
}

/* JNI allows only a few calls while an exception is pending; the bridge uses none but these. */
void FakeJvm::checkNotPending(JNIEnv * env, const char * function) {
	checkEnv(env, function);
	if (pending_[threadOf(env)]) {
		violation(std::string(function) + " called with an exception pending");
	}
}

void FakeJvm::setPending(JNIEnv * env) { pending_[threadOf(env)] = true; }

const Lookup * FakeJvm::methodFor(jmethodID id) const {
	for (const Lookup & lookup : lookups) {
		// Failed lookups hold a null identifier, so a null id would match one of them without the
		// second test. The result points into lookups, and a later lookup may move it.
		if (lookup.id == id && id != nullptr) {
			return &lookup;
		}
	}
	return nullptr;
}
