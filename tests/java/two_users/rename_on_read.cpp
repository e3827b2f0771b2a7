/*
 * The other user's side of the race: waits, through inotify, until someone
 * has read FILE to its end and closed it (as a loader does to check it),
 * then at once renames PLANTED over it, before that reader can load it.
 * Prints "watching" once the watch is set; gives up after five minutes.
 * usage: rename_on_read FILE PLANTED
 */
#include <limits.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char ** argv) {
	char events[sizeof(struct inotify_event) + NAME_MAX + 1];
	int fd;

	if (argc != 3) {
		fprintf(stderr, "usage: rename_on_read FILE PLANTED\n");
		return 2;
	}
	fd = inotify_init1(IN_CLOEXEC);
	if (fd < 0 || inotify_add_watch(fd, argv[1], IN_CLOSE_NOWRITE) < 0) {
		perror("inotify");
		return 2;
	}
	printf("watching\n");
	fflush(stdout);
	alarm(300);
	if (read(fd, events, sizeof events) <= 0) {
		perror("read");
		return 2;
	}
	if (rename(argv[2], argv[1]) != 0) {
		perror("rename");
		return 2;
	}
	printf("renamed\n");
	return 0;
}
