/*
 * Runs in the test VM beside the JVM: SDL2's game controller layer (Debian's
 * libSDL2, through its public interface only) on the same virtual pads the
 * JVM reads, driven over stdin and answering on stdout, one line each:
 *   load FILE    -> ok COUNT        mapping lines added from FILE
 *   open         -> ok GUID MAPPED  waits (boundedly) for a joystick, opens
 *                   the first, and says whether it has a mapping; the
 *                   mapping's name and the joystick's name follow on lines of
 *                   their own (the mapping's "-" for none)
 *   state        -> ok B A0 A1 A2 A3 A4 A5   after reading the device: the
 *                   15 buttons as a string of 0 and 1 (the library's order)
 *                   and the 6 axes
 *   close        -> ok              closes what open opened
 * An error answers "error why".
 */
#include <SDL.h>
#include <stdio.h>
#include <string.h>

static SDL_GameController * controller;
static SDL_Joystick * joystick;

static void commandOpen(void) {
	char guid[33];
	int attempt;

	for (attempt = 0; attempt < 1000 && SDL_NumJoysticks() < 1; attempt++) {
		SDL_Delay(10);
		SDL_PumpEvents();
		SDL_JoystickUpdate();
	}
	if (SDL_NumJoysticks() < 1) {
		printf("error no joystick\n");
		return;
	}
	SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(0), guid, sizeof(guid));
	if (SDL_IsGameController(0)) {
		controller = SDL_GameControllerOpen(0);
		if (controller == NULL) {
			printf("error SDL_GameControllerOpen: %s\n", SDL_GetError());
			return;
		}
		printf("ok %s 1\n%s\n%s\n", guid, SDL_GameControllerName(controller), SDL_JoystickNameForIndex(0));
	} else {
		joystick = SDL_JoystickOpen(0);
		printf("ok %s 0\n-\n%s\n", guid, SDL_JoystickNameForIndex(0));
	}
}

static void commandState(void) {
	char buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 2];
	int button, axis;

	SDL_GameControllerUpdate();
	SDL_JoystickUpdate();
	for (button = 0; button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; button++) {
		buttons[button] = controller != NULL && SDL_GameControllerGetButton(controller, button) ? '1' : '0';
	}
	buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1] = '\0';
	printf("ok %s", buttons);
	for (axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; axis++) {
		printf(" %d", controller != NULL ? SDL_GameControllerGetAxis(controller, axis) : 0);
	}
	printf("\n");
}

static void commandClose(void) {
	if (controller != NULL) {
		SDL_GameControllerClose(controller);
	}
	if (joystick != NULL) {
		SDL_JoystickClose(joystick);
	}
	controller = NULL;
	joystick = NULL;
	printf("ok\n");
}

int main(void) {
	char line[1024];

	SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
	if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
		printf("error SDL_Init: %s\n", SDL_GetError());
		return 1;
	}
	printf("ok ready\n");
	fflush(stdout);
	while (fgets(line, sizeof(line), stdin) != NULL) {
		line[strcspn(line, "\r\n")] = '\0';
		if (strncmp(line, "load ", 5) == 0) {
			int count = SDL_GameControllerAddMappingsFromFile(line + 5);

			if (count < 0) {
				printf("error %s\n", SDL_GetError());
			} else {
				printf("ok %d\n", count);
			}
		} else if (strcmp(line, "open") == 0) {
			commandOpen();
		} else if (strcmp(line, "state") == 0) {
			commandState();
		} else if (strcmp(line, "close") == 0) {
			commandClose();
		} else {
			printf("error unknown command\n");
		}
		fflush(stdout);
	}
	SDL_Quit();
	return 0;
}
