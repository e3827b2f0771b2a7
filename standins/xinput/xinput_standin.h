/*
 * Control side of the XInput and performance-counter stand-in: tests script
 * what each of the four user indexes reports and read back how often the
 * backend asked. Everything is process-wide; XInputStandin_reset returns to
 * the known state: nothing connected, all states zero, every result 1167,
 * counters zero, performance counter 0 advancing by 0, frequency 10 MHz.
 */
#ifndef XINPUT_STANDIN_H
#define XINPUT_STANDIN_H

#include <windows.h>
#include <xinput.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Back to the known state described above. */
void XInputStandin_reset(void);

/* A controller appears (both calls return 0) or leaves (both return 1167);
   the scripted state is kept, so a reconnected controller reports it again. */
void XInputStandin_connect(DWORD userIndex);
void XInputStandin_disconnect(DWORD userIndex);

/* Result codes of each call separately (0, 1167 or any other error).
   A non-zero result leaves the caller's record untouched. */
void XInputStandin_setStateResult(DWORD userIndex, DWORD result);
void XInputStandin_setCapabilitiesResult(DWORD userIndex, DWORD result);

/* The state XInputGetState hands out. setState replaces the whole record;
   the four setters after it also advance the packet number by one, as a
   real controller does on a change. */
void XInputStandin_setState(DWORD userIndex, const XINPUT_STATE * state);
void XInputStandin_setButtons(DWORD userIndex, WORD buttons);
void XInputStandin_setTriggers(DWORD userIndex, BYTE left, BYTE right);
void XInputStandin_setLeftStick(DWORD userIndex, SHORT x, SHORT y);
void XInputStandin_setRightStick(DWORD userIndex, SHORT x, SHORT y);
/* Only the packet number; nothing else changes. */
void XInputStandin_setPacketNumber(DWORD userIndex, DWORD packetNumber);
XINPUT_STATE XInputStandin_state(DWORD userIndex);

/* Calls made since the last reset, per user index and function. */
unsigned XInputStandin_stateCalls(DWORD userIndex);
unsigned XInputStandin_capabilitiesCalls(DWORD userIndex);
/* The flags of the last capabilities query of a user index, ~0 before the
   first one. As XInput does, the query takes only 0 and XINPUT_FLAG_GAMEPAD
   and answers any other flags with ERROR_BAD_ARGUMENTS (160). */
DWORD XInputStandin_capabilitiesFlags(DWORD userIndex);

/* The motor speeds last set by XInputSetState on a user index, and how
   often it was called there. XInputSetState answers with the user index's
   state result (XInputStandin_setStateResult), so an empty slot gives 1167
   and keeps nothing; a controller that leaves takes its speeds with it (a
   returning one starts still). */
XINPUT_VIBRATION XInputStandin_vibration(DWORD userIndex);
unsigned XInputStandin_setStateCalls(DWORD userIndex);

/* Performance counter: the value the next reading returns, how much each
   reading advances it afterwards, and the frequency. The backend asks for
   the frequency once per process, so a changed frequency only counts when
   nothing in the process has asked before. */
void XInputStandin_setCounter(LONGLONG value);
void XInputStandin_setCounterStep(LONGLONG step);
void XInputStandin_setFrequency(LONGLONG value);
unsigned XInputStandin_counterReads(void);
unsigned XInputStandin_frequencyQueries(void);

#ifdef __cplusplus
}
#endif

#endif
