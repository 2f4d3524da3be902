// The usage screen.
#ifndef ZORV_APP_USAGE_H_
#define ZORV_APP_USAGE_H_

// Prints the usage screen on standard error and ends the program with 0.
[[noreturn]] void ShowUsage();

#endif  // ZORV_APP_USAGE_H_
