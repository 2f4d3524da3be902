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

std::vector<std::string> Lines(const std::string& field) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < field.size()) {
    size_t end = field.find('\n', start);
    if (end == std::string::npos) end = field.size();
    lines.push_back(field.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ListTokens(const std::string& arg) {
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start <= arg.size()) {
    size_t end = arg.find_first_of(";, ", start);
    if (end == std::string::npos) end = arg.size();
    tokens.push_back(arg.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

}  // namespace fuzz
