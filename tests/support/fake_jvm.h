/*
 * A strict fake of the JavaVM and JNIEnv that a JVM hands to the bridge, for
 * the native bridge tests and the Windows test program alike (host g++ and
 * mingw-w64). It fills only the table slots the bridge may use; every other
 * slot records an unexpected call. Like a checking VM it keeps one JNIEnv
 * per thread and one pending exception per thread: a failed FindClass or
 * GetStaticMethodID leaves an exception pending, and any call that JNI
 * forbids while one is pending is recorded as a violation, as is a use of a
 * deleted or unknown reference or of another thread's JNIEnv.
 *
 * One fake is current at a time: the one constructed last and not yet
 * destroyed. The JavaVM is the process's one, the same for every fake, so
 * that a bridge keeping it from an earlier fake asks the current one. Test threads are numbered: 0 is the thread that made the fake;
 * runOnThread starts a new system thread under a given number, so that
 * running twice under one number hands a new thread the JNIEnv of a thread
 * that has ended, as a VM may reuse one.
 *
 * NativeGamepad has the five callbacks and, unless declaresDeviceNatives is
 * set, the five natives only, as an application's own class may; with it, it
 * also declares the jar's device natives named in declaredDeviceNatives (all
 * of them unless a case narrows it), which RegisterNatives binds.
 */
#ifndef FAKE_JVM_H
#define FAKE_JVM_H

#include <jni.h>

#include <stddef.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#define FAKE_JVM_NATIVE_GAMEPAD "com/corvanite/input/gamepad/NativeGamepad"
#define FAKE_JVM_LOADER "com/corvanite/input/gamepad/StickwireLoader"
#define FAKE_JVM_THREADS 3

/* One static Java call as the VM received it: F arguments are read as double. */
struct Upcall {
	std::string method;
	std::vector<jint> ints;
	std::vector<double> floats;

	bool operator==(const Upcall & other) const {
		return method == other.method && ints == other.ints && floats == other.floats;
	}
};

typedef std::vector<Upcall> Upcalls;

Upcall attachCall(jint id, jint buttons, jint axes);
Upcall removeCall(jint id);
Upcall downCall(jint id, jint button);
Upcall upCall(jint id, jint button);
Upcall axisCall(jint id, jint axis, float value, float lastValue);

/* name(arguments), floats with all their digits. */
std::string describeUpcall(const Upcall & call);

struct Lookup {
	std::string name;
	std::string signature;
	jclass clazz;
	jmethodID id;
};

/* An exception the bridge threw with ThrowNew. */
struct Thrown {
	std::string className;
	std::string message;
	int thread;
};

class FakeJvm {
public:
	/* Switches. */
	/* GetEnv answers JNI_EDETACHED. */
	bool detached = false;
	/* FindClass of NativeGamepad fails, NoClassDefFoundError pending. */
	bool findClassFails = false;
	/* The n-th GetStaticMethodID (1-based) fails, NoSuchMethodError pending. */
	size_t failLookupAt = 0;
	/* The Java method of the k-th upcall (1-based) throws. */
	size_t throwAtUpcall = 0;
	/* Java code run inside every upcall, before a throw. */
	std::function<void(const Upcall &)> onUpcall;
	/* NativeGamepad declares the device natives (backend, deviceName, ...)
	   named in declaredDeviceNatives, which starts with every one of them. */
	bool declaresDeviceNatives = false;
	std::set<std::string> declaredDeviceNatives;
	/* StickwireLoader is there with its static bridgeLoading()V, as in the
	   jar; an application's own classes may have neither. Its lookups and
	   local references are kept out of the records above. */
	bool declaresLoader = true;
	bool loaderHasMethod = true;

	/* Records. */
	Upcalls upcalls;
	std::vector<Lookup> lookups;
	std::vector<std::string> findClassNames;
	std::vector<jint> versionsAsked;
	std::vector<Thrown> thrown;
	std::vector<std::string> violations;
	/* Natives bound by RegisterNatives: name to function. */
	std::map<std::string, void *> registered;
	int exceptionsCleared = 0;
	/* Calls of StickwireLoader.bridgeLoading, and how many FindClass calls
	   of NativeGamepad (findClassNames) had been made before the first. */
	int loaderTold = 0;
	size_t classLookupsBeforeLoaderTold = 0;
	/* Strings made by NewString, by their live local reference. */
	std::map<void *, std::u16string> strings;
	int newGlobalRefs = 0;
	int deleteGlobalRefs = 0;
	int deleteLocalRefs = 0;
	/* Live references and the class each one names. */
	std::map<void *, std::string> liveLocals;
	std::map<void *, std::string> liveGlobals;

	FakeJvm();
	~FakeJvm();
	FakeJvm(const FakeJvm &) = delete;
	FakeJvm & operator=(const FakeJvm &) = delete;

	static FakeJvm * current();

	JavaVM * vm();
	/* The JNIEnv of a test thread; by default of the calling one. */
	JNIEnv * env(int thread = -1);
	/* The calling system thread's number. */
	int thisThread() const;

	/* Runs body on a new system thread numbered thread, with its JNIEnv, and
	   waits for it to end. */
	void runOnThread(int thread, const std::function<void(JNIEnv *)> & body);
	/* Runs body on a new system thread the VM does not know, as a native
	   thread of the application: GetEnv answers JNI_EDETACHED there and any
	   JNIEnv call made on it is a violation. */
	void runOnUnattachedThread(const std::function<void()> & body);

	/* A bound device native as the function type the caller knows; null when not bound. */
	template <typename Func>
	Func native(const char * name) const {
		auto found = registered.find(name);
		return found == registered.end() ? nullptr : reinterpret_cast<Func>(found->second);
	}

	/* The text of a string the bridge made, its local reference dropped as
	   the VM does on return to Java; "<null>" for null. */
	std::string takeString(jstring string);

	bool pending(int thread = -1) const;
	/* Java code left an exception pending on the calling thread. */
	void raise();
	/* The Java caller of the native catches whatever it left pending. */
	void returnToJava(int thread = -1);

	void violation(const std::string & what) { violations.push_back(what); }

	/* Used by the table slots. */
	int threadOf(JNIEnv * env);
	void checkEnv(JNIEnv * env, const char * function);
	void checkNotPending(JNIEnv * env, const char * function);
	void setPending(JNIEnv * env);
	const Lookup * methodFor(jmethodID id) const;

private:
	JNINativeInterface_ nativeTable_;
	JNIEnv envs_[FAKE_JVM_THREADS];
	bool pending_[FAKE_JVM_THREADS];
};

#endif
