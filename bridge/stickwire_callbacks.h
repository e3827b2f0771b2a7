/*
 * The five static methods of NativeGamepad that the bridge calls back, with
 * their JNI signatures, in the order JNI_OnLoad looks them up. The one table
 * of them: the bridge, the fake JVM, the bridge tests and the wine test
 * program all read it.
 */
#ifndef STICKWIRE_CALLBACKS_H
#define STICKWIRE_CALLBACKS_H

enum StickwireCallback {
	STICKWIRE_CALLBACK_ATTACH,
	STICKWIRE_CALLBACK_REMOVE,
	STICKWIRE_CALLBACK_BUTTON_DOWN,
	STICKWIRE_CALLBACK_BUTTON_UP,
	STICKWIRE_CALLBACK_AXIS_MOVED,
	STICKWIRE_CALLBACK_COUNT
};

struct StickwireCallbackMethod {
	const char * name;
	const char * signature;
};

static const struct StickwireCallbackMethod stickwireCallbacks[STICKWIRE_CALLBACK_COUNT] = {
	{ "deviceAttachCallback", "(III)V" },  /* deviceID, numButtons, numAxes */
	{ "deviceRemoveCallback", "(I)V" },    /* deviceID */
	{ "buttonDownCallback", "(II)V" },     /* deviceID, buttonID */
	{ "buttonUpCallback", "(II)V" },       /* deviceID, buttonID */
	{ "axisMovedCallback", "(IIFF)V" },    /* deviceID, axisID, value, lastValue */
};

#endif
