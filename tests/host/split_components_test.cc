// How the host splits a path's tail into names: separators of both kinds,
// "." and ".." applied, a climb above the root refused; the same for tails
// held in the split itself and for longer ones, the most names each can
// hold included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/names/host_path.h"

namespace {

// Returns the names of `tail` joined by "|", or "refused".
std::string Split(const std::string& tail) {
  SplitPath split;
  if (!SplitComponents(tail.c_str(), &split)) return "refused";
  std::string joined;
  for (size_t i = 0; i < split.count; ++i)
    joined += (i > 0 ? "|" : "") + std::string(split.names[i]);
  FreeSplitPath(&split);
  return joined;
}

// `count` one-letter names, each after a backslash, and what they split to.
std::string ManyNames(size_t count, std::string* joined) {
  std::string tail;
  joined->clear();
  for (size_t i = 0; i < count; ++i) {
    char name = static_cast<char>('A' + i % 26);
    tail += std::string("\\") + name;
    *joined += (i > 0 ? "|" : "") + std::string(1, name);
  }
  return tail;
}

TEST(SplitComponentsTest, NamesAreTheComponentsAfterDotsAreApplied) {
  struct Case {
    const char* tail;
    const char* names;
  };
  const Case kCases[] = {
      {"", ""},
      {"\\", ""},
      {"\\A", "A"},
      {"\\A\\B/C", "A|B|C"},
      {"\\\\A//B\\", "A|B"},
      {"\\A\\.\\B", "A|B"},
      {"\\A\\..\\B", "B"},
      {"\\..", "refused"},
      {"\\A\\..\\..\\B", "refused"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Split(c.tail), c.names) << c.tail;
}

TEST(SplitComponentsTest, EveryLengthAroundTheShortLimitKeepsEveryName) {
  // Names of one letter: the most a tail of its length can hold.
  for (size_t count = kShortSplitPath / 2 - 4; count <= kShortSplitPath / 2 + 4; ++count) {
    std::string joined;
    std::string tail = ManyNames(count, &joined);
    EXPECT_EQ(Split(tail), joined) << tail.size() << " bytes";
    // One byte longer, ending in a separator: the same names.
    EXPECT_EQ(Split(tail + "\\"), joined) << tail.size() + 1 << " bytes";
  }
  std::string joined;
  std::string tail = ManyNames(500, &joined);
  EXPECT_EQ(Split(tail), joined);
}

}  // namespace
