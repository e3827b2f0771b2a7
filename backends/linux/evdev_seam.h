/*
 * The Linux backend's window onto the kernel: the few system calls it makes
 * on evdev nodes and on the inotify watch of the input directory. The
 * shipped library links evdev_kernel.cpp, which calls the system; the tests
 * link a scripted fake kernel with the same symbols in its place.
 *
 * Results and errors are those of the system calls: -1 with errno set.
 */
#ifndef EVDEV_SEAM_H
#define EVDEV_SEAM_H

#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called once for every node /dev/input/event<number> that exists. */
typedef void (* evdev_nodeVisitor)(unsigned int number, void * context);

/* open(2) of a device node; the backend passes O_RDWR|O_NONBLOCK|O_CLOEXEC,
   and O_RDONLY in place of O_RDWR when that fails. */
int evdev_open(const char * path, int flags);

/* ioctl(2) with a pointer argument: the EVIOCG* capability and state
   queries, and EVIOCSFF; EVIOCRMFF passes the effect id as the argument. */
int evdev_ioctl(int fd, unsigned long request, void * argument);

/* read(2), for event nodes and for the inotify descriptor alike. */
ssize_t evdev_read(int fd, void * buffer, size_t size);

/* write(2) of EV_FF events (play, stop) to a node open for writing. */
ssize_t evdev_write(int fd, const void * buffer, size_t size);

/* poll(2) over event node descriptors; the backend passes POLLIN and a
   timeout of 0, to learn which nodes have input or an error. */
int evdev_poll(struct pollfd * fds, nfds_t count, int timeout);

/* close(2), for event nodes and for the inotify descriptor alike. */
int evdev_close(int fd);

/* Visits the event nodes present in /dev/input, in no particular order. */
void evdev_listEventNodes(evdev_nodeVisitor visit, void * context);

/* inotify_init1(2); the backend passes IN_NONBLOCK|IN_CLOEXEC. */
int evdev_inotifyInit(int flags);

/* inotify_add_watch(2). */
int evdev_inotifyAddWatch(int fd, const char * path, uint32_t mask);

#ifdef __cplusplus
}
#endif

#endif
