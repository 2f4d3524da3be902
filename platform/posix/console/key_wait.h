// What ReadKey does before it waits for a key, named by a layer above the
// console, which the keyboard knows nothing of.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_KEY_WAIT_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_KEY_WAIT_H_

// Names the function ReadKey calls before it waits (the kept way's
// recheck: another process may change the tree meanwhile). Null: none.
void SetBeforeKeyWait(void (*before)());

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_KEY_WAIT_H_
