/*
 * Rumble on IOKit HID: no pad can rumble.
 *
 * IOKit has no device-independent force feedback for game pads. The one way
 * there would be HID output reports written with IOHIDDeviceSetReport, whose
 * layout differs per pad and per connection (USB or Bluetooth) and is not
 * among the facts this library is built from; a path that nothing here can
 * test is not shipped. So every pad answers that it cannot rumble, and a
 * request changes nothing.
 */
#include "Gamepad_rumble.h"

extern "C" {

bool Gamepad_canRumble(const struct Gamepad_device * device) {
	(void) device;
	return false;
}

bool Gamepad_rumble(struct Gamepad_device * device, uint16_t low, uint16_t high,
	uint32_t durationMillis) {
	(void) device;
	(void) low;
	(void) high;
	(void) durationMillis;
	return false;
}

}
