#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

FuzzInput SplitInput(const uint8_t* data, size_t size, size_t minFields, size_t maxFields) {
  FuzzInput input{size > 0 ? data[0] : 0u, std::vector<std::string>(1)};
  for (size_t i = 1; i < size; ++i) {
    if (data[i] != 0) {
      input.fields.back() += static_cast<char>(data[i]);
    } else if (input.fields.size() < maxFields) {
      input.fields.emplace_back();
    } else {
      break;
    }
  }
  while (input.fields.size() < minFields) input.fields.emplace_back();
  return input;
}

}  // namespace fuzz
