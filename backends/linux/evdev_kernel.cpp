/* The kernel side of the evdev seam: each function is the system call itself. */
#include "evdev_seam.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

/* Parses "event<digits>" strictly, so "event3-foo" or "eventX" are not nodes. */
static bool parseEventNodeName(const char * name, unsigned int * number) {
	static const char prefix[] = "event";
	unsigned int value = 0;
	size_t index;

	for (index = 0; prefix[index] != '\0'; index++) {
		if (name[index] != prefix[index]) {
			return false;
		}
	}
	if (name[index] == '\0') {
		return false;
	}
	for (; name[index] != '\0'; index++) {
		if (name[index] < '0' || name[index] > '9' || value > 100000000u) {
			return false;
		}
		value = value * 10 + (unsigned int) (name[index] - '0');
	}
	*number = value;
	return true;
}

extern "C" {

/* open(2) as it stands. */
int evdev_open(const char * path, int flags) {
	return open(path, flags);
}

/* ioctl(2) as it stands. */
int evdev_ioctl(int fd, unsigned long request, void * argument) {
	return ioctl(fd, request, argument);
}

/* read(2) as it stands. */
ssize_t evdev_read(int fd, void * buffer, size_t size) {
	return read(fd, buffer, size);
}

/* write(2) as it stands. */
ssize_t evdev_write(int fd, const void * buffer, size_t size) {
	return write(fd, buffer, size);
}

/* poll(2) as it stands. */
int evdev_poll(struct pollfd * fds, nfds_t count, int timeout) {
	return poll(fds, count, timeout);
}

/* close(2) as it stands. */
int evdev_close(int fd) {
	return close(fd);
}

/* Reads the directory; a missing /dev/input (a container, say) simply lists nothing. */
void evdev_listEventNodes(evdev_nodeVisitor visit, void * context) {
	DIR * directory = opendir("/dev/input");
	struct dirent * entry;
	unsigned int number;

	if (directory == NULL) {
		return;
	}
	while ((entry = readdir(directory)) != NULL) {
		if (parseEventNodeName(entry->d_name, &number)) {
			visit(number, context);
		}
	}
	closedir(directory);
}

/* inotify_init1(2) as it stands. */
int evdev_inotifyInit(int flags) {
	return inotify_init1(flags);
}

/* inotify_add_watch(2) as it stands. */
int evdev_inotifyAddWatch(int fd, const char * path, uint32_t mask) {
	return inotify_add_watch(fd, path, mask);
}

}
