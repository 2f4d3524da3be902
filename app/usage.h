// The usage screen.
#ifndef ZORV_APP_USAGE_H_
#define ZORV_APP_USAGE_H_

// Prints the usage screen on standard error and ends the program with
// `status`: 0 when it was asked for, 1 when it refuses a word.
[[noreturn]] void ShowUsage(int status);

// Prints the usage screen on standard error, then the line that names the
// refused option word `word`, and ends the program with status 1.
[[noreturn]] void RefuseOption(const char* word);

// Prints the usage screen on standard output, as asked for by --help, and
// ends the program with status 0.
[[noreturn]] void ShowHelp();

// Prints "zorv <version>" and the licence line on standard output and ends
// the program with status 0.
[[noreturn]] void ShowVersion();

#endif  // ZORV_APP_USAGE_H_
