/*
 * The checks of a test program that is its own executable (the Windows
 * programs run under wine): one line per check on standard output, and a
 * count of the failures for the exit status. For one source file per
 * program: the definitions are its own.
 */
#ifndef PROGRAM_CHECKS_H
#define PROGRAM_CHECKS_H

#include <stdio.h>

static int failures = 0;

/* Prints one check's outcome; a failure is counted for the exit status. */
static void check(bool passed, const char * what) {
	printf("%s: %s\n", passed ? "ok" : "FAIL", what);
	if (!passed) {
		failures++;
	}
}

/* Compares two numbers and prints both when they differ. */
static void checkNumber(const char * what, long long expected, long long actual) {
	if (expected == actual) {
		printf("ok: %s = %lld\n", what, actual);
	} else {
		printf("FAIL: %s: expected %lld, got %lld\n", what, expected, actual);
		failures++;
	}
}

#endif
