/*
 * Pieces shared by the fuzz targets: a reader that turns the fuzz input into
 * small numbers (zeros once it runs dry, so every input is a complete run),
 * and a check that aborts with a message, which libFuzzer reports as a crash
 * and keeps the input.
 */
#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

struct FuzzInput {
	const uint8_t * data;
	size_t size;
	size_t position;

	bool more() const { return position < size; }

	uint8_t u8() { return position < size ? data[position++] : 0; }

	uint16_t u16() {
		uint16_t low = u8();
		return (uint16_t) (low | (uint16_t) (u8() << 8));
	}

	uint32_t u32() {
		uint32_t low = u16();
		return low | ((uint32_t) u16() << 16);
	}

	uint64_t u64() {
		uint64_t low = u32();
		return low | ((uint64_t) u32() << 32);
	}

	/* A count below limit, from one byte. */
	unsigned below(unsigned limit) { return limit == 0 ? 0 : u8() % limit; }
};

/* STICKWIRE_FUZZ_TRACE set: the harness prints every callback, to see what an input does. */
inline bool fuzzTracing() {
	static const bool trace = getenv("STICKWIRE_FUZZ_TRACE") != NULL;
	return trace;
}

#define FUZZ_CHECK(condition, ...)                                              \
	do {                                                                        \
		if (!(condition)) {                                                     \
			fprintf(stderr, "fuzz check failed at %s:%d: %s\n  ", __FILE__,     \
				__LINE__, #condition);                                          \
			fprintf(stderr, __VA_ARGS__);                                       \
			fprintf(stderr, "\n");                                              \
			abort();                                                            \
		}                                                                       \
	} while (0)

#endif
