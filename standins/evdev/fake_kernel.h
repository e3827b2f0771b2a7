/*
 * Control side of the scripted fake kernel that replaces evdev_kernel.cpp in
 * the tests. Nodes are numbered like /dev/input/event<number>; each open of
 * a node gets its own event queue, as the kernel gives each open file one.
 * Opens must pass O_RDONLY or O_RDWR with O_NONBLOCK|O_CLOEXEC and
 * inotify_init1 IN_NONBLOCK|IN_CLOEXEC, otherwise they fail with EINVAL.
 *
 * Strict where the backend relies on the kernel: a queue is bounded (64
 * events unless set otherwise) and overflows as the kernel's does, keeping
 * only SYN_DROPPED and the newest event; EVIOCGKEY takes the reader's queued
 * key events out, as it does in the kernel; reads return whole events, and
 * only those of complete packets (up to the last SYN_REPORT);
 * the inotify queue is bounded and ends in IN_Q_OVERFLOW, and a watch whose
 * folder goes away ends with IN_IGNORED.
 *
 * Force feedback as the kernel's ff core has it: EVIOCSFF uploads into one of
 * the device's effect slots (ENOSYS without EV_FF, EINVAL for an effect type
 * it lacks or an id that is not uploaded, EACCES for another file's effect,
 * ENOSPC when every slot is taken) and writes the id back; EVIOCRMFF (the id
 * as the argument) stops and erases one; a write of whole EV_FF events plays
 * (value > 0) or stops (0) an uploaded effect and ignores an unknown id; a
 * descriptor open for reading only cannot write (EBADF); closing a file
 * erases the effects it uploaded. Nothing ends an effect by its replay
 * length here: that is left to the driver, as with a user-space device.
 */
#ifndef FAKE_KERNEL_H
#define FAKE_KERNEL_H

#include <stddef.h>
#include <stdint.h>

/* Forgets every node, descriptor, watch and counter; inotify works again. */
void fakeKernel_reset(void);

/* Makes /dev/input/event<number> appear (inotify IN_CREATE). name null: the device has none. */
void fakeKernel_addNode(unsigned int number, const char * name, uint16_t vendor, uint16_t product);

/* The bus a node reports (BUS_USB unless set). */
void fakeKernel_setBus(unsigned int number, uint16_t bus);

/* Capabilities of a node; each also sets its event type bit. */
void fakeKernel_addKey(unsigned int number, int code);
void fakeKernel_addAbs(unsigned int number, int code, int32_t minimum, int32_t maximum,
	int32_t value);
void fakeKernel_addRel(unsigned int number, int code);
void fakeKernel_addProperty(unsigned int number, int property);

/* Permission to open the node (EACCES when denied); a change raises IN_ATTRIB. */
void fakeKernel_setDenied(unsigned int number, bool denied);

/* The node offers these force-feedback effect types (FF_RUMBLE, ...) with
   this many effect slots; sets EV_FF. */
void fakeKernel_addForceFeedback(unsigned int number, int type, int maxEffects);

/* The node may be opened for reading only: opening it for writing fails with EACCES. */
void fakeKernel_setWriteDenied(unsigned int number, bool denied);

/* What a node's force feedback holds now. The magnitudes and length are of
   the effect playing, or, when none plays, of the last one uploaded. */
struct FakeKernelRumble {
	int effects;        /* uploaded, by any file */
	bool playing;
	uint16_t strong;
	uint16_t weak;
	uint16_t length;    /* replay.length, milliseconds */
	int plays;          /* EV_FF writes that started an effect */
	int stops;          /* EV_FF writes of value 0 for an uploaded effect */
};
struct FakeKernelRumble fakeKernel_rumble(unsigned int number);

/* The node disappears (IN_DELETE); descriptors open on it answer ENODEV. */
void fakeKernel_removeNode(unsigned int number);

/* The device sends an event: queued on every open descriptor of the node, and
   EV_KEY / EV_ABS also change the state that EVIOCGKEY / EVIOCGABS report. */
void fakeKernel_event(unsigned int number, int type, int code, int32_t value, long seconds,
	long microseconds);

/* Events each descriptor of the node holds before it overflows (a power of
   two in the kernel, sized from the device; 64 by default). */
void fakeKernel_setBufferSize(unsigned int number, size_t events);

/* /dev/input goes away with every node in it (the watch reports IN_IGNORED
   and is gone; new watches fail with ENOENT), and comes back empty. */
void fakeKernel_removeInputDirectory(void);
void fakeKernel_restoreInputDirectory(void);

/* Records the inotify queue holds before it ends in IN_Q_OVERFLOW and drops
   the rest until it is read. */
void fakeKernel_setInotifyLimit(size_t records);

/* Changes the device state without queuing anything: events the kernel dropped. */
void fakeKernel_setState(unsigned int number, int type, int code, int32_t value);

/* The next read of every descriptor open on the node fails with this errno. */
void fakeKernel_failNextRead(unsigned int number, int error);

/* inotify_init1 fails (EMFILE) when not available; inotify_add_watch fails (ENOENT) when not
   watchable. */
void fakeKernel_setInotify(bool available, bool watchable);

/* Descriptors open now, event nodes and inotify together. */
int fakeKernel_openDescriptors(void);

/* Closes of descriptors that were not open, and calls on them. */
int fakeKernel_badDescriptorCalls(void);

/* Successful opens of event nodes since the reset. */
int fakeKernel_opens(void);

/* Listings of /dev/input since the reset: one per scan. */
int fakeKernel_listings(void);

/* The next poll fails with this errno. */
void fakeKernel_failNextPoll(int error);

/* Calls of poll since the reset. */
int fakeKernel_polls(void);

/* Reads of event node descriptors since the reset, failed ones included. */
int fakeKernel_eventNodeReads(void);

#endif
