/*
 * The Linux backend next to SDL2's joystick subsystem, on the real kernel of
 * the test VM, both reading the same virtual pads made through /dev/uinput.
 *
 * Started by the VM's init in place of the virtual device maker, as root; it
 * binds the socket init waits for, runs every case and prints one line per
 * figure ("peer-bench: ..."), then leaves its exit status in STATUS_FILE for
 * the unprivileged side of the VM to return.
 *
 * Sides take turns by rounds, and only one side has the pads open in a
 * round (the library between Gamepad_init and Gamepad_shutdown, SDL between
 * SDL_InitSubSystem and SDL_QuitSubSystem), so a write into the kernel feeds
 * one reader and neither side's queue fills while the other is timed. A frame
 * is what a game loop calls once per frame:
 *   library: Gamepad_detectDevices, then Gamepad_processEvents;
 *   SDL:     SDL_PumpEvents, then SDL_PeepEvents until the queue is empty.
 * Per event, the timed frame starts with one write(2) per pad of the burst's
 * events, so that each figure runs from the write into the kernel to the
 * application's callback (for SDL: its event leaving the queue); every
 * written change must arrive exactly once on the side timed, or the case is
 * reported as failed. System calls of an idle frame are counted by running
 * the frames again under strace, between two marker calls.
 *
 * usage: peer-bench SOCKET_PATH [GROUP]        the guest run (init's arguments)
 *        peer-bench --count SIDE PADS WRITTEN_PADS PER_PAD FRAMES
 *                                              frames between markers, for strace
 */
#include <SDL2/SDL.h>

#include <linux/uinput.h>

#include <algorithm>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include "Gamepad.h"
#include "counting_callbacks.h"

#define MAX_PADS 16
/* Defaults; the host may set others in PEER_BENCH_CONFIG ("ROUNDS ROUND_MS"). */
static int rounds = 15;
static long long roundNanos = 40000000LL;
#define COUNT_FRAMES 200
/* Where the strace child finds the pads' uinput descriptors. */
#define PAD_FD_BASE 100
#define STATUS_FILE "/run/peer-bench.status"
#define TRACE_FILE "/tmp/peer-bench.trace"
#define MARK_BEGIN "/peer-bench-frames-begin"
#define MARK_END "/peer-bench-frames-end"
/* Changes per packet: six axes and two buttons, each at most once, so that
   the kernel passes every one (it drops a value equal to the current one). */
#define PACKET_CHANGES 8

/* SIDE_KERNEL opens nothing: its frames are the writes alone, the kernel's
   share of every per-event figure. */
enum Side { SIDE_LIBRARY, SIDE_SDL, SIDE_KERNEL };

static const char * const sideNames[] = { "stickwire", "SDL2", "kernel" };

/* One virtual pad: its uinput descriptor and the value each control had last. */
struct Pad {
	int fd;
	bool toggled[PACKET_CHANGES];
};

static const int padAxes[6] = { ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_Z, ABS_RZ };
static const int padButtons[11] = { BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR,
	BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR };

static struct Pad pads[MAX_PADS];
static int numPads = 0;
static SDL_Joystick * joysticks[MAX_PADS];
static int numJoysticks = 0;
static int failures = 0;

static int64_t nowNanos(void) {
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t) now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* ---- Virtual pads ------------------------------------------------------ */

static bool setAxis(int fd, int code, int32_t minimum, int32_t maximum) {
	struct uinput_abs_setup setup;

	memset(&setup, 0, sizeof(setup));
	setup.code = (uint16_t) code;
	setup.absinfo.minimum = minimum;
	setup.absinfo.maximum = maximum;
	return ioctl(fd, UI_SET_ABSBIT, code) == 0 && ioctl(fd, UI_ABS_SETUP, &setup) == 0;
}

/* A game pad of 11 buttons, two sticks, two analog triggers and a hat. */
static bool addPad(void) {
	struct uinput_setup setup;
	struct Pad * pad = &pads[numPads];
	int fd = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
	bool made = fd >= 0 && ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0;

	for (int button = 0; made && button < 11; button++) {
		made = ioctl(fd, UI_SET_KEYBIT, padButtons[button]) == 0;
	}
	for (int axis = 0; made && axis < 4; axis++) {
		made = setAxis(fd, padAxes[axis], -32768, 32767);
	}
	made = made && setAxis(fd, ABS_Z, 0, 255) && setAxis(fd, ABS_RZ, 0, 255) &&
		setAxis(fd, ABS_HAT0X, -1, 1) && setAxis(fd, ABS_HAT0Y, -1, 1);
	memset(&setup, 0, sizeof(setup));
	setup.id.bustype = BUS_USB;
	setup.id.vendor = 0x1209;
	setup.id.product = (uint16_t) (0x5000 + numPads);
	setup.id.version = 1;
	snprintf(setup.name, sizeof(setup.name), "Bench Pad %d", numPads);
	made = made && ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0;
	if (!made) {
		fprintf(stdout, "peer-bench: making pad %d failed: %s\n", numPads, strerror(errno));
		if (fd >= 0) {
			close(fd);
		}
		return false;
	}
	memset(pad, 0, sizeof(*pad));
	pad->fd = fd;
	numPads++;
	return true;
}

/* Pads up to `count`, then time for their nodes to appear. */
static bool addPadsUpTo(int count) {
	while (numPads < count) {
		if (!addPad()) {
			return false;
		}
	}
	usleep(300000);
	return true;
}

static void removePads(void) {
	while (numPads > 0) {
		numPads--;
		ioctl(pads[numPads].fd, UI_DEV_DESTROY);
		close(pads[numPads].fd);
	}
}

static void putEvent(struct input_event * event, int type, int code, int32_t value) {
	memset(event, 0, sizeof(*event));
	event->type = (uint16_t) type;
	event->code = (uint16_t) code;
	event->value = value;
}

/* Change `change` of a packet, flipping that control between two values. */
static void putChange(struct Pad * pad, int change, struct input_event * event) {
	bool on = pad->toggled[change] = !pad->toggled[change];

	if (change < 4) {
		putEvent(event, EV_ABS, padAxes[change], on ? 12000 + change : -9000 - change);
	} else if (change < 6) {
		putEvent(event, EV_ABS, padAxes[change], on ? 200 : 20);
	} else {
		putEvent(event, EV_KEY, padButtons[change - 6], on ? 1 : 0);
	}
}

/* `changes` changes in packets of at most PACKET_CHANGES, each closed by
   SYN_REPORT, in one write; false when the kernel took less. */
static bool writeChanges(struct Pad * pad, int changes) {
	struct input_event events[1024 + 1024 / PACKET_CHANGES + 1];
	size_t count = 0;

	for (int done = 0; done < changes;) {
		int inPacket = std::min(changes - done, PACKET_CHANGES);

		for (int change = 0; change < inPacket; change++) {
			putChange(pad, change, &events[count++]);
		}
		putEvent(&events[count++], EV_SYN, SYN_REPORT, 0);
		done += inPacket;
	}
	return write(pad->fd, events, count * sizeof(events[0])) == (ssize_t) (count * sizeof(events[0]));
}

/* A burst: `perPad` changes on each of the first `padCount` pads. */
static bool writeBurst(int padCount, int perPad) {
	bool written = true;

	if (perPad == 0) {
		return true;
	}
	for (int index = 0; index < padCount; index++) {
		written = writeChanges(&pads[index], perPad) && written;
	}
	return written;
}

/* ---- The two sides ----------------------------------------------------- */

/* Events taken out of SDL's queue: every joystick axis, ball, hat and button event. */
static uint64_t drainSdl(void) {
	SDL_Event events[256];
	uint64_t taken = 0;
	int count;

	do {
		count = SDL_PeepEvents(events, 256, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYBUTTONUP);
		taken += count > 0 ? (uint64_t) count : 0;
	} while (count == 256);
	return taken;
}

/* One frame; the number of input events the application heard in it. */
static uint64_t frame(enum Side side) {
	if (side == SIDE_LIBRARY) {
		uint64_t before = notifications;

		Gamepad_detectDevices();
		Gamepad_processEvents();
		return notifications - before;
	}
	if (side == SIDE_KERNEL) {
		return 0;
	}
	SDL_PumpEvents();
	return drainSdl();
}

/* Opens every pad on one side; false when it does not find them all. */
static bool openSide(enum Side side, int expected) {
	int found;

	if (side == SIDE_KERNEL) {
		return true;
	}
	if (side == SIDE_LIBRARY) {
		Gamepad_buttonDownFunc(countButton, NULL);
		Gamepad_buttonUpFunc(countButton, NULL);
		Gamepad_axisMoveFunc(countAxis, NULL);
		Gamepad_init();
		found = (int) Gamepad_numDevices();
	} else {
		if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
			fprintf(stdout, "peer-bench: SDL_InitSubSystem failed: %s\n", SDL_GetError());
			return false;
		}
		numJoysticks = 0;
		for (int index = 0; index < SDL_NumJoysticks() && numJoysticks < MAX_PADS; index++) {
			joysticks[numJoysticks] = SDL_JoystickOpen(index);
			numJoysticks += joysticks[numJoysticks] != NULL;
		}
		found = numJoysticks;
	}
	/* A first move of every control, unheard: SDL reports an axis's first
	   move after an open with one event more. */
	frame(side);
	writeBurst(numPads, PACKET_CHANGES);
	frame(side);
	SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	if (found != expected) {
		fprintf(stdout, "peer-bench: %s found %d pads of %d\n", sideNames[side], found, expected);
		return false;
	}
	return true;
}

static void closeSide(enum Side side) {
	if (side == SIDE_KERNEL) {
		return;
	}
	if (side == SIDE_LIBRARY) {
		Gamepad_shutdown();
		return;
	}
	for (int index = 0; index < numJoysticks; index++) {
		SDL_JoystickClose(joysticks[index]);
	}
	numJoysticks = 0;
	SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

/* ---- Cases ------------------------------------------------------------- */

/* One case: `padCount` pads, `perPad` changes written to each per frame (0: idle). */
struct Case {
	const char * name;
	int padCount;
	int perPad;
};

/* One round of one side: frames for about roundNanos; nanoseconds per
   frame, or per event when the case writes any; negative on a failure. */
static double runRound(enum Side side, const struct Case * what) {
	uint64_t expected = (uint64_t) what->padCount * (uint64_t) what->perPad;
	/* Frames between clock readings: in the VM a clock reading can be a
	   system call itself, as dear as a short frame. */
	uint64_t batch = expected >= 1024 ? 1 : (expected >= 64 ? 8 : 64);
	uint64_t frames = 0;
	int64_t start;
	int64_t elapsed = 0;

	if (!openSide(side, numPads)) {
		closeSide(side);
		return -1.0;
	}
	start = nowNanos();
	do {
		uint64_t heard;

		if (expected > 0 && !writeBurst(what->padCount, what->perPad)) {
			fprintf(stdout, "peer-bench: %s: a write into uinput failed\n", what->name);
			closeSide(side);
			return -1.0;
		}
		heard = frame(side);
		if (side != SIDE_KERNEL && heard != expected) {
			fprintf(stdout, "peer-bench: %s: %s heard %llu events of %llu in a frame\n", what->name,
				sideNames[side], (unsigned long long) heard, (unsigned long long) expected);
			closeSide(side);
			return -1.0;
		}
		frames++;
		if (frames % batch == 0) {
			elapsed = nowNanos() - start;
		}
	} while (frames % batch != 0 || elapsed < roundNanos || frames < 3);
	closeSide(side);
	return (double) elapsed / (double) frames / (double) (expected > 0 ? expected : 1);
}

static double median(std::vector<double> values) {
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

/* Rounds of both sides in turn, the order alternating; prints the medians and their ratio. */
static void runCase(const struct Case * what) {
	std::vector<double> figures[3];
	int sides = what->perPad > 0 ? 3 : 2;

	for (int round = 0; round < rounds; round++) {
		for (int turn = 0; turn < sides; turn++) {
			enum Side side = (enum Side) ((round + turn) % sides);
			double figure = runRound(side, what);

			if (figure < 0) {
				failures++;
				fprintf(stdout, "peer-bench: case %s FAILED\n", what->name);
				return;
			}
			figures[side].push_back(figure);
		}
	}
	double library = median(figures[SIDE_LIBRARY]);
	double sdl = median(figures[SIDE_SDL]);
	double kernel = sides == 3 ? median(figures[SIDE_KERNEL]) : 0.0;

	fprintf(stdout, "peer-bench: time %s pads=%d per=%s stickwire_ns=%.0f sdl_ns=%.0f ratio=%.3f"
		" write_only_ns=%.0f\n", what->name, what->padCount, what->perPad > 0 ? "event" : "frame",
		library, sdl, library / sdl, kernel);
	fflush(stdout);
}

/* ---- System calls per idle frame (strace) ------------------------------- */

/* The strace child: idle frames between two marker calls that strace shows. */
static int countMode(char ** argv) {
	enum Side side = strcmp(argv[2], "SDL2") == 0 ? SIDE_SDL : SIDE_LIBRARY;
	int expected = atoi(argv[3]);
	int writtenPads = atoi(argv[4]);
	int perPad = atoi(argv[5]);
	int frames = atoi(argv[6]);

	for (numPads = 0; numPads < expected; numPads++) {
		memset(&pads[numPads], 0, sizeof(pads[numPads]));
		pads[numPads].fd = PAD_FD_BASE + numPads;
	}

	if (side == SIDE_SDL) {
		SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
		SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
		SDL_Init(0);
	}
	if (!openSide(side, expected)) {
		return 1;
	}
	for (int warm = 0; warm < 10; warm++) {
		writeBurst(writtenPads, perPad);
		frame(side);
	}
	access(MARK_BEGIN, F_OK);
	for (int index = 0; index < frames; index++) {
		writeBurst(writtenPads, perPad);
		frame(side);
	}
	access(MARK_END, F_OK);
	closeSide(side);
	if (side == SIDE_SDL) {
		SDL_Quit();
	}
	return 0;
}

/* Adds one system call name to a short "name count" list. */
static void tally(std::vector<std::pair<std::string, int>> & names, const std::string & name) {
	for (auto & entry : names) {
		if (entry.first == name) {
			entry.second++;
			return;
		}
	}
	names.push_back(std::make_pair(name, 1));
}

/* System calls strace saw between the markers, by name; -1 when it could not run. */
static int countTrace(std::vector<std::pair<std::string, int>> & names) {
	FILE * trace = fopen(TRACE_FILE, "r");
	char line[4096];
	bool inside = false;
	int calls = 0;

	if (trace == NULL) {
		return -1;
	}
	while (fgets(line, sizeof(line), trace) != NULL) {
		if (strstr(line, MARK_BEGIN) != NULL) {
			inside = true;
			continue;
		}
		if (strstr(line, MARK_END) != NULL) {
			break;
		}
		/* "PID name(...": a call; "<... name resumed>" ends one already counted.
		   The bench's own writes into the pads are not the reader's. */
		const char * text = strchr(line, ' ');
		if (!inside || text == NULL || strstr(line, "resumed>") != NULL || strstr(line, "+++") != NULL ||
			strstr(line, "---") != NULL) {
			continue;
		}
		while (*text == ' ') {
			text++;
		}
		const char * open = strchr(text, '(');
		if (open == NULL || (strncmp(text, "write(", 6) == 0 && atoi(open + 1) >= PAD_FD_BASE)) {
			continue;
		}
		tally(names, std::string(text, (size_t) (open - text)));
		calls++;
	}
	fclose(trace);
	return calls;
}

/* Runs frames of one side under strace and prints its calls per frame. */
static void countSystemCalls(enum Side side, const char * self, const struct Case * what) {
	char padText[16];
	char writtenText[16];
	char perPadText[16];
	char frameText[16];
	std::vector<std::pair<std::string, int>> names;
	int status = -1;
	pid_t child;

	snprintf(padText, sizeof(padText), "%d", numPads);
	snprintf(writtenText, sizeof(writtenText), "%d", what->padCount);
	snprintf(perPadText, sizeof(perPadText), "%d", what->perPad);
	snprintf(frameText, sizeof(frameText), "%d", COUNT_FRAMES);
	unlink(TRACE_FILE);
	child = fork();
	if (child == 0) {
		for (int index = 0; index < numPads; index++) {
			dup2(pads[index].fd, PAD_FD_BASE + index);
		}
		execl("/usr/bin/strace", "strace", "-f", "-qq", "-o", TRACE_FILE, self, "--count",
			sideNames[side], padText, writtenText, perPadText, frameText, (char *) NULL);
		_exit(127);
	}
	if (child > 0) {
		waitpid(child, &status, 0);
	}
	int calls = status == 0 ? countTrace(names) : -1;

	if (calls < 0) {
		failures++;
		fprintf(stdout, "peer-bench: syscalls %s %s pads=%d FAILED (strace status %d)\n", what->name,
			sideNames[side], numPads, status);
		return;
	}
	std::string list;
	for (const auto & entry : names) {
		char item[96];

		snprintf(item, sizeof(item), "%s%s:%.2f", list.empty() ? "" : ",", entry.first.c_str(),
			(double) entry.second / COUNT_FRAMES);
		list += item;
	}
	fprintf(stdout, "peer-bench: syscalls %s %s pads=%d per_frame=%.2f calls=%s\n", what->name,
		sideNames[side], numPads, (double) calls / COUNT_FRAMES, list.empty() ? "-" : list.c_str());
	fflush(stdout);
}

/* ---- The guest run ----------------------------------------------------- */

/* Init waits for its device maker's socket before it goes on. */
static int bindSocket(const char * path) {
	struct sockaddr_un address;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

	memset(&address, 0, sizeof(address));
	address.sun_family = AF_UNIX;
	snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
	if (fd < 0 || bind(fd, (struct sockaddr *) &address, sizeof(address)) != 0 || listen(fd, 1) != 0) {
		return -1;
	}
	return fd;
}

static void writeStatus(int status) {
	FILE * file = fopen(STATUS_FILE ".new", "w");

	if (file != NULL) {
		fprintf(file, "%d\n", status);
		fclose(file);
		rename(STATUS_FILE ".new", STATUS_FILE);
	}
}

/* Idle cases at 1, 4 and 16 pads, per-event cases at 1 pad (bursts of 1 and
   64) and 16 pads (1,024: 64 on each, within every reader's kernel queue). */
/* A case's times, then the system calls of its frames on both sides. */
static void measure(const struct Case * what, const char * self) {
	runCase(what);
	countSystemCalls(SIDE_LIBRARY, self, what);
	countSystemCalls(SIDE_SDL, self, what);
}

static void runAll(const char * self) {
	static const struct Case idle1 = { "idle", 1, 0 };
	static const struct Case burst1 = { "burst1", 1, 1 };
	static const struct Case burst64 = { "burst64", 1, 64 };
	static const struct Case idle4 = { "idle", 4, 0 };
	static const struct Case idle16 = { "idle", 16, 0 };
	static const struct Case burst1024 = { "burst1024", 16, 64 };

	SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
	SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
	if (SDL_Init(0) != 0) {
		fprintf(stdout, "peer-bench: SDL_Init failed: %s\n", SDL_GetError());
		failures++;
		return;
	}
	if (!addPadsUpTo(1)) {
		failures++;
		return;
	}
	measure(&idle1, self);
	measure(&burst1, self);
	measure(&burst64, self);
	if (!addPadsUpTo(4)) {
		failures++;
		return;
	}
	measure(&idle4, self);
	if (!addPadsUpTo(16)) {
		failures++;
		return;
	}
	measure(&idle16, self);
	measure(&burst1024, self);
	SDL_Quit();
}

/* Rounds and their length from the host, through the shared build folder. */
static void readConfig(void) {
	FILE * file = fopen(PEER_BENCH_CONFIG, "r");
	int configRounds;
	long long milliseconds;

	if (file == NULL) {
		return;
	}
	if (fscanf(file, "%d %lld", &configRounds, &milliseconds) == 2 && configRounds > 0 && milliseconds > 0) {
		rounds = configRounds;
		roundNanos = milliseconds * 1000000LL;
	}
	fclose(file);
}

int main(int argc, char ** argv) {
	char self[4096];
	ssize_t length;

	if (argc == 7 && strcmp(argv[1], "--count") == 0) {
		return countMode(argv);
	}
	if (argc < 2 || bindSocket(argv[1]) < 0) {
		fprintf(stdout, "peer-bench: usage: peer-bench SOCKET_PATH\n");
		writeStatus(2);
		return 2;
	}
	readConfig();
	length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	self[length > 0 ? length : 0] = '\0';
	fprintf(stdout, "peer-bench: SDL %d.%d.%d, %d rounds of about %lld ms a side per case\n",
		SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL, rounds, roundNanos / 1000000);
	fflush(stdout);
	runAll(self);
	removePads();
	fprintf(stdout, "peer-bench: done, %d failures\n", failures);
	fflush(stdout);
	writeStatus(failures == 0 ? 0 : 1);
	return failures == 0 ? 0 : 1;
}
