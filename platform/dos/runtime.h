// What the DOS start-up and the services share inside platform/dos.
#ifndef ZORV_PLATFORM_DOS_RUNTIME_H_
#define ZORV_PLATFORM_DOS_RUNTIME_H_

#include <stdint.h>

// Learns whether standard output is a device and whether the console is
// standard output and standard error both; call once at start-up. Returns
// standard input's IOCTL 4400h device word: 0 for a file, bit 0 set for
// the console.
uint16_t InitConsole();

// Starts a line on standard error: a newline first when it shares the
// console with standard output, whose last message ended without one.
void StartReportLine();

// Learns what standard input is from its device word (InitConsole's
// answer); call once at start-up.
void InitKeyboard(uint16_t inputDevice);

// Writes out whatever standard output still holds.
void FlushStandardOutput();

// Copies the lead-byte table of function 6300h; call once at start-up.
void LoadLeadBytes();

// Returns nonzero when `byte` (0 to 255) begins a double-byte character.
int IsLeadByte(unsigned byte);

// Returns the program's arguments, argv[0] first and null after the last,
// and stores their count in `argc`: the command tail split at blanks and
// tabs, or CMDLINE's arguments when the tail is full and CMDLINE holds that
// line. A full tail without such a CMDLINE ends the program with a message
// and status 1. Call once, after InitNearHeap and InitConsole.
char** SplitArguments(int* argc);

// Makes [start, end) the near heap; call once at start-up.
void InitNearHeap(char* start, char* end);

#ifdef ZORV_MEASURE
// The measuring build only: marks the free stack area at start-up, and at
// exit writes the data segment's use to standard output.
void StartMeasuring();
void ReportMeasurement();
// Returns the bytes of heap in use at the fullest moment so far.
unsigned NearHeapHighWater();
#endif

#endif  // ZORV_PLATFORM_DOS_RUNTIME_H_
