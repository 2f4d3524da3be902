// What the host's character rule (MeasureChar, in the locale's own
// character set) tells the layer beyond the core's questions.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_HOST_CHARACTERS_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_HOST_CHARACTERS_H_

// Returns nonzero when every byte from 01h to 7Fh at a character's start is
// a character of its own in this locale, as in every locale zorv accepts:
// a path's ASCII bytes can then be read without asking for each one.
int AsciiStandsAlone();

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_HOST_CHARACTERS_H_
