// Cuts a fuzzer's bytes into a flags byte and NUL-separated fields.
#ifndef ZORV_TESTS_FUZZ_FUZZ_INPUT_H_
#define ZORV_TESTS_FUZZ_FUZZ_INPUT_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace fuzz {

struct FuzzInput {
  unsigned flags;
  std::vector<std::string> fields;  // always at least `minFields`
};

// Returns data[0] as the flags and the rest split at NUL bytes into at
// most `maxFields` fields, padded with empty ones to `minFields`.
FuzzInput SplitInput(const uint8_t* data, size_t size, size_t minFields, size_t maxFields);

// Returns the lines of a field, "\n" between them (no empty one after a
// last "\n").
std::vector<std::string> Lines(const std::string& field);

// Returns the tokens of a list argument, split where zorv splits its lists
// (";", "," and the blank), empty ones included.
std::vector<std::string> ListTokens(const std::string& arg);

}  // namespace fuzz

#endif  // ZORV_TESTS_FUZZ_FUZZ_INPUT_H_
