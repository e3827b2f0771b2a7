/*
 * Writes the built-in controller mappings of the SDL2 it is linked against to
 * a file, one line each and in that library's order (which decides the
 * fallback among lines for other versions of a pad), taken through its
 * public interface only. The build runs it for the table shipped in the jar;
 * the environment's own mappings are kept out by the build.
 *
 * usage: sdl_builtin_mappings OUTPUT
 */
#include <SDL.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char ** argv) {
	SDL_version version;
	FILE * out;
	int count, index, written = 0;

	if (argc != 2) {
		fprintf(stderr, "usage: sdl_builtin_mappings OUTPUT\n");
		return 2;
	}
	/* Nothing but the mappings is wanted: no device is opened through HID. */
	SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
	if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
		fprintf(stderr, "sdl_builtin_mappings: SDL_Init: %s\n", SDL_GetError());
		return 1;
	}
	out = fopen(argv[1], "w");
	if (out == NULL) {
		perror(argv[1]);
		SDL_Quit();
		return 1;
	}
	SDL_GetVersion(&version);
	fprintf(out, "# The built-in controller mappings of SDL %d.%d.%d, as its Linux build holds them,\n"
		"# taken at build time through its public interface. SDL is under the zlib\n"
		"# license; its notice is in THIRD-PARTY-NOTICES.\n",
		version.major, version.minor, version.patch);
	count = SDL_GameControllerNumMappings();
	for (index = 0; index < count; index++) {
		char * line = SDL_GameControllerMappingForIndex(index);

		if (line == NULL) {
			continue;
		}
		fprintf(out, "%s%s\n", line, strstr(line, "platform:") == NULL ? ",platform:Linux" : "");
		SDL_free(line);
		written++;
	}
	SDL_Quit();
	if (fclose(out) != 0 || written == 0) {
		fprintf(stderr, "sdl_builtin_mappings: %d lines written to %s\n", written, argv[1]);
		return 1;
	}
	return 0;
}
