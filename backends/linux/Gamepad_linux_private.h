/*
 * The evdev backend's own record of a device (Gamepad_device.privateData).
 * For the backend, and for the fuzzer and tests that look inside a record.
 */
#ifndef GAMEPAD_LINUX_PRIVATE_H
#define GAMEPAD_LINUX_PRIVATE_H

#include <linux/input.h>

#include <stdbool.h>
#include <stdint.h>
#include <sys/time.h>

/* Axes are the codes below the multi-touch ones. */
#define NUM_AXIS_CODES ABS_MT_SLOT
/* As many as the kernel queues for a typical pad's reader (128), so that
   one read takes what a frame brought. */
#define READ_BUFFER_EVENTS 128

/* Where a record stands with the kernel's event stream. */
enum SyncState {
	SYNC_IN_STEP,    /* events are applied as they are read */
	SYNC_DROPPING,   /* after SYN_DROPPED: events are discarded up to the next SYN_REPORT */
	SYNC_QUERY_DUE   /* the state must be read again and the differences reported */
};

struct EvdevDeviceData {
	int fd;
	unsigned int nodeNumber;
	enum SyncState syncState;
	double resyncTimestamp;                     /* of the report ending a drop, or of attach */
	unsigned int resyncRuns;                    /* resynchronisations started, to tell a nested one */
	int16_t buttonIndex[KEY_CNT];               /* by code; -1 = none */
	int8_t axisIndex[NUM_AXIS_CODES];           /* by code; -1 = none */
	uint16_t buttonCodes[KEY_CNT];              /* by button number */
	uint8_t axisCodes[NUM_AXIS_CODES];          /* by axis number */
	int32_t axisMinimum[NUM_AXIS_CODES];        /* by axis number */
	int32_t axisMaximum[NUM_AXIS_CODES];        /* by axis number */
	bool axisIsHat[NUM_AXIS_CODES];             /* by axis number: a digital hat */
	uint16_t bus;                               /* input_id, 0 when not reported */
	uint16_t version;
	struct input_event readBuffer[READ_BUFFER_EVENTS];
	unsigned int readPosition;                  /* next event to handle */
	unsigned int readCount;                     /* events in the buffer */
	bool mayHaveInput;                          /* not found idle by the last readiness check */
	struct timeval timeOfLastEvent;             /* of the last event handled, and in seconds: */
	double secondsOfLastEvent;                  /* a packet's events share one time */
	bool canRumble;                             /* FF_RUMBLE, and the node is open for writing */
	int16_t effectID;                           /* the uploaded rumble effect, -1 = none */
	bool rumbleTimed;                           /* this backend ends it at rumbleEnd */
	double rumbleEnd;                           /* monotonic seconds */
};

#endif
