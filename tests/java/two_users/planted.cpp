/*
 * What another user puts in place of the library: its constructor runs in
 * whoever loads it, and leaves a mark at STICKWIRE_PLANTED_MARKER.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void planted(void) {
	const char * marker = getenv("STICKWIRE_PLANTED_MARKER");

	if (marker != NULL) {
		int fd = open(marker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (fd >= 0) {
			close(fd);
		}
	}
}
