/* Storage of the shared fixture's statics. */
#include "xinput_fixture.h"

std::vector<Event> XInputTest::events;
std::function<void(const Event &, struct Gamepad_device *)> XInputTest::onEvent;
std::vector<bool> XInputTest::buttonStateSeen;
std::vector<float> XInputTest::axisStateSeen;
