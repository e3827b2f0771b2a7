/*
 * The contract of Gamepad.h, one table of scenarios run on every backend
 * through the adapter of contract_platform.h. A step is a script and the
 * notifications it must bring, as lines; what a backend does differently on
 * purpose comes from its ContractDifferences, never from a copy of a case.
 *
 * Script words, separated by ';':
 *   init, shutdown, deliver     Gamepad_init, Gamepad_shutdown; deliver lets
 *                               the platform hand over (the HID run loop)
 *                               and calls Gamepad_detectDevices, then
 *                               Gamepad_processEvents
 *   plug                        a new pad at rest: p0, p1, ... in plug order
 *   unplug pN
 *   press pN bK, release pN bK, move pN aK V (V = -1, 0 or 1)
 *   on KIND ACTION              the next KIND callback (attach, remove, down,
 *                               up, axis) runs ACTION once: deliver, detect,
 *                               process or shutdown
 *   listed N                    Gamepad_numDevices() is N
 * Lines: attach dN, remove dN, down dN bK, up dN bK, axis dN aK VALUE LAST,
 * where dN counts identifiers from the first one the scenario saw. A line
 * starting "axis-repeat:" is expected only where a repeated axis value
 * notifies. Where pads present at init are announced at the first
 * detection, what an init step expects moves to the next deliver.
 *
 * Checked inside every callback: the record is listed (findable by its
 * identifier), a button callback sees the new state (the old one where the
 * array is written after the callback), an axis callback the new value, and
 * an attach callback the record at rest (where it is not to see the state
 * learnt before).
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Gamepad.h"
#include "Gamepad_private.h"
#include "alloc_hooks.h"
#include "contract_platform.h"
#include "event_recorder.h"

namespace {

struct Step {
	const char * script;
	const char * expect;
};

struct Scenario {
	const char * name;
	std::vector<Step> steps;
};

void PrintTo(const Scenario & scenario, std::ostream * out) {
	*out << scenario.name;
}

const Scenario scenarios[] = {
	{ "HeldAtInit", {
		{ "plug; press p0 b1; move p0 a0 1; init",
		  "attach d0; down d0 b1; axis d0 a0 1 0" },
		{ "deliver", "" },
	} },
	{ "HeldWhenPluggedLater", {
		{ "init; deliver", "" },
		{ "plug; press p0 b0; press p0 b1; move p0 a0 -1; deliver",
		  "attach d0; down d0 b0; down d0 b1; axis d0 a0 -1 0" },
	} },
	{ "PressRepeatRelease", {
		{ "init; plug; deliver", "attach d0" },
		{ "press p0 b0; deliver", "down d0 b0" },
		{ "press p0 b0; deliver", "" },
		{ "press p0 b1; press p0 b1; deliver", "down d0 b1" },
		{ "release p0 b0; deliver", "up d0 b0" },
		{ "release p0 b0; deliver", "" },
	} },
	{ "MoveAndRepeat", {
		{ "init; plug; deliver", "attach d0" },
		{ "move p0 a0 1; deliver", "axis d0 a0 1 0" },
		{ "move p0 a0 1; deliver", "axis-repeat: axis d0 a0 1 1" },
		{ "press p0 b0; move p0 a0 -1; deliver", "down d0 b0; axis d0 a0 -1 1" },
	} },
	{ "UnplugWhileHeld", {
		{ "init; plug; press p0 b0; deliver", "attach d0; down d0 b0" },
		{ "unplug p0; deliver", "remove d0" },
		{ "deliver", "" },
		{ "listed 0", "" },
	} },
	{ "InputJustBeforeUnplugIsNotTold", {
		{ "init; plug; deliver", "attach d0" },
		{ "press p0 b0; unplug p0; deliver", "remove d0" },
	} },
	{ "ReplugGetsANewIdentifier", {
		{ "init; plug; deliver", "attach d0" },
		{ "unplug p0; deliver", "remove d0" },
		{ "plug; press p1 b0; deliver", "attach d1; down d1 b0" },
		{ "release p1 b0; deliver", "up d1 b0" },
	} },
	{ "TwoPadsEachWithItsHeldState", {
		{ "init; plug; press p0 b0; plug; press p1 b1; deliver",
		  "attach d0; down d0 b0; attach d1; down d1 b1" },
		{ "unplug p0; press p1 b0; deliver", "remove d0; down d1 b0" },
	} },
	{ "ButtonCallbackPollsAgain", {
		{ "init; plug; deliver", "attach d0" },
		{ "on down process; press p0 b0; press p0 b1; deliver", "down d0 b0; down d0 b1" },
	} },
	{ "AttachCallbackDeliversAgain", {
		{ "init; plug; press p0 b0; on attach deliver; deliver", "attach d0; down d0 b0" },
		{ "deliver", "" },
	} },
	{ "RemovalCallbackDeliversAgain", {
		{ "init; plug; deliver", "attach d0" },
		{ "on remove deliver; unplug p0; deliver", "remove d0" },
		{ "listed 0", "" },
	} },
	{ "ShutdownInAttachCallback", {
		{ "init; plug; on attach shutdown; deliver", "attach d0" },
		{ "listed 0; deliver", "" },
		{ "init; deliver", "attach d1" },
		{ "press p0 b0; deliver", "down d1 b0" },
	} },
	{ "ShutdownInButtonCallback", {
		{ "init; plug; deliver", "attach d0" },
		{ "on down shutdown; press p0 b0; press p0 b1; deliver", "down d0 b0" },
		{ "listed 0; deliver", "" },
	} },
	{ "ShutdownInRemovalCallback", {
		{ "init; plug; plug; deliver", "attach d0; attach d1" },
		{ "on remove shutdown; unplug p0; unplug p1; deliver", "remove d0" },
		{ "listed 0; deliver", "" },
	} },
};

std::vector<std::string> split(const std::string & text, char separator) {
	std::vector<std::string> parts;
	std::stringstream stream(text);
	std::string part;

	while (std::getline(stream, part, separator)) {
		size_t first = part.find_first_not_of(' ');
		if (first != std::string::npos) {
			parts.push_back(part.substr(first, part.find_last_not_of(' ') - first + 1));
		}
	}
	return parts;
}

const char * kindName(EventKind kind) {
	switch (kind) {
	case EventKind::attach: return "attach";
	case EventKind::remove: return "remove";
	case EventKind::down: return "down";
	case EventKind::up: return "up";
	default: return "axis";
	}
}

bool isListed(uint32_t deviceID) {
	for (uint32_t index = 0; index < Gamepad_numDevices(); index++) {
		if (Gamepad_deviceAtIndex(index)->deviceID == deviceID) {
			return true;
		}
	}
	return false;
}

class Contract : public ::testing::TestWithParam<Scenario> {
protected:
	const ContractPlatform & platform = contractPlatform;
	std::vector<int> pads;
	std::vector<std::string> lines;
	bool haveFirstID = false;
	uint32_t firstID = 0;
	std::string reactionKind;
	std::string reactionAction;

	void SetUp() override {
		Gamepad_shutdown();
		Gamepad_deliveryHalted = false;
		platform.reset();
		allocHooks_reset();
		installEventRecorder();
		onRecordedEvent = [this](const RecordedEvent & event, struct Gamepad_device * device) {
			heard(event, device);
		};
	}

	void TearDown() override {
		Gamepad_shutdown();
		removeEventRecorder();
		EXPECT_EQ("", platform.leftovers());
	}

	void deliver() {
		platform.pump();
		Gamepad_detectDevices();
		Gamepad_processEvents();
	}

	void act(const std::string & action) {
		if (action == "deliver") {
			deliver();
		} else if (action == "detect") {
			Gamepad_detectDevices();
		} else if (action == "process") {
			Gamepad_processEvents();
		} else if (action == "shutdown") {
			Gamepad_shutdown();
		} else {
			ADD_FAILURE() << "unknown action " << action;
		}
	}

	/* One notification: its line, the checks made inside every callback, the reaction. */
	void heard(const RecordedEvent & event, struct Gamepad_device * device) {
		std::ostringstream line;

		if (!haveFirstID) {
			haveFirstID = true;
			firstID = event.deviceID;
		}
		line << kindName(event.kind) << " d" << (event.deviceID - firstID);
		if (event.kind == EventKind::attach && !platform.differences.attachSeesHeldState) {
			for (uint32_t button = 0; button < device->numButtons; button++) {
				EXPECT_FALSE(device->buttonStates[button]) << line.str() << ": button " << button << " held";
			}
			for (uint32_t axis = 0; axis < device->numAxes; axis++) {
				EXPECT_EQ(0.0f, device->axisStates[axis]) << line.str() << ": axis " << axis << " moved";
			}
		}
		if (event.kind == EventKind::down || event.kind == EventKind::up) {
			bool pressed = event.kind == EventKind::down;
			bool expected = platform.differences.buttonStoredAfterCallback ? !pressed : pressed;

			line << " b" << event.number;
			EXPECT_EQ(expected, device->buttonStates[event.number]) << "state seen by " << line.str();
		} else if (event.kind == EventKind::axis) {
			line << " a" << event.number << " " << event.value << " " << event.lastValue;
			EXPECT_EQ(event.value, device->axisStates[event.number]) << "value seen by " << line.str();
		}
		EXPECT_TRUE(isListed(event.deviceID)) << line.str() << ": the record is not listed during its callback";
		lines.push_back(line.str());
		if (!reactionKind.empty() && reactionKind == kindName(event.kind)) {
			std::string action = reactionAction;

			reactionKind.clear();
			act(action);
		}
	}

	int pad(const std::string & word) {
		size_t number = std::stoul(word.substr(1));

		if (number >= pads.size()) {
			ADD_FAILURE() << "no pad " << word;
			return 0;
		}
		return pads[number];
	}

	void run(const std::string & command) {
		std::istringstream words(command);
		std::string verb, who, control;
		int value = 0;

		words >> verb;
		if (verb == "init") {
			Gamepad_init();
		} else if (verb == "shutdown" || verb == "deliver") {
			act(verb);
		} else if (verb == "plug") {
			pads.push_back(platform.plug());
		} else if (verb == "unplug") {
			words >> who;
			platform.unplug(pad(who));
		} else if (verb == "press" || verb == "release") {
			words >> who >> control;
			platform.setButton(pad(who), (uint32_t) std::stoul(control.substr(1)), verb == "press");
		} else if (verb == "move") {
			words >> who >> control >> value;
			platform.setAxis(pad(who), (uint32_t) std::stoul(control.substr(1)), value);
		} else if (verb == "on") {
			words >> reactionKind >> reactionAction;
		} else if (verb == "listed") {
			words >> value;
			EXPECT_EQ((uint32_t) value, Gamepad_numDevices()) << "devices listed";
		} else {
			ADD_FAILURE() << "unknown script word " << verb;
		}
	}

	/* The lines a step expects on this platform. */
	std::vector<std::string> expected(const char * expect) {
		std::vector<std::string> kept;
		const struct { std::string prefix; bool kept; } conditions[] = {
			{ "axis-repeat:", platform.differences.axisRepeatNotifies },
		};

		for (std::string line : split(expect, ';')) {
			bool keep = true;

			for (const auto & condition : conditions) {
				if (line.compare(0, condition.prefix.size(), condition.prefix) == 0) {
					keep = condition.kept;
					line = split(line.substr(condition.prefix.size()), ';')[0];
				}
			}
			if (keep) {
				kept.push_back(line);
			}
		}
		return kept;
	}
};

std::string joined(const std::vector<std::string> & lines) {
	std::string text;

	for (const std::string & line : lines) {
		text += (text.empty() ? "" : "; ") + line;
	}
	return text;
}

TEST_P(Contract, Holds) {
	std::vector<std::string> deferred;

	for (const Step & step : GetParam().steps) {
		std::vector<std::string> commands = split(step.script, ';');
		std::vector<std::string> expect = expected(step.expect);
		bool initOnly = false;
		bool delivers = false;

		for (const std::string & command : commands) {
			run(command);
			initOnly = initOnly || command == "init";
			delivers = delivers || command == "deliver";
		}
		if (platform.differences.announcesAtFirstDetection) {
			if (initOnly && !delivers) {
				deferred.insert(deferred.end(), expect.begin(), expect.end());
				expect.clear();
			} else if (delivers) {
				expect.insert(expect.begin(), deferred.begin(), deferred.end());
				deferred.clear();
			}
		}
		EXPECT_EQ(joined(expect), joined(lines)) << "after: " << step.script;
		lines.clear();
	}
}

std::string scenarioName(const ::testing::TestParamInfo<Scenario> & info) {
	return info.param.name;
}

/* The suite is named after the backend (CONTRACT_BACKEND), so that the three
   runs stay apart in ctest. */
INSTANTIATE_TEST_SUITE_P(CONTRACT_BACKEND, Contract, ::testing::ValuesIn(scenarios), scenarioName);

}
