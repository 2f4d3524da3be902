// Heap strings the walker and the deleter own. An allocation that fails
// ends the program with a message: DOS's near heap is small, and going on
// with a null pointer would be worse than stopping.
#ifndef ZORV_WALKER_OWNED_STRING_H_
#define ZORV_WALKER_OWNED_STRING_H_

#include <stddef.h>

// Prints the out-of-memory message and ends the program with status 1.
[[noreturn]] void ExitOutOfMemory();

// Returns `size` bytes from the heap; never returns on failure.
char* AllocateOrExit(size_t size);

// Returns a block of at least `needed` bytes (at least double `*capacity`,
// and `first` or more) holding the first `used` bytes of `block`, which it
// frees, and stores its size in `*capacity`; never returns on failure.
// Grown by copying, not realloc: every allocation goes through the
// out-of-memory check, and the DOS heap has no realloc.
char* GrowBlock(char* block, size_t used, size_t needed, size_t* capacity, size_t first);

// Returns an owned copy of `text`; never returns on failure.
char* CopyString(const char* text);

#endif  // ZORV_WALKER_OWNED_STRING_H_
