// The walker's two lists: directories and patterns, and pattern matching.
#include "tests/support/recording_walker.h"
#include "tests/unit/volume_test_base.h"
#include "walker/tree_walker.h"

namespace {

using memvol::RecordingWalker;
using Strings = std::vector<std::string>;

class WalkerListsTest : public VolumeTest {};

// Returns "C:\D0;C:\D1;..." with `count` directories.
std::string ManyDirectories(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += "C:\\D" + std::to_string(i) + ";";
  return list;
}

// Returns C:\D0, C:\D1, ... as SetDirectories stores them.
Strings StoredDirectories(int count) {
  Strings dirs;
  for (int i = 0; i < count; ++i) dirs.push_back("C:\\D" + std::to_string(i));
  return dirs;
}

TEST_F(WalkerListsTest, SetDirectories) {
  struct Case {
    std::string spec;
    int result;
    Strings dirs;
  } cases[] = {
      {";C:\\TMP;d:\\test", 1, {"C:\\TMP", "D:\\TEST"}},
      {"c:\\a,c:\\b c:\\c", 1, {"C:\\A", "C:\\B", "C:\\C"}},
      {"1:\\X", 1, {"1:\\X"}},
      {"C:\\", 1, {"C:"}},
      {"c:", 1, {"C:"}},
      {"C:\\\\", 1, {"C:\\"}},
      {"C:\\TMP\\", 1, {"C:\\TMP"}},
      {"C:\\TMP\\\\", 1, {"C:\\TMP\\"}},
      {"x:\\a.b\\-_~", 1, {"X:\\A.B\\-_~"}},
      {";, ;", 1, {}},
      {"", 0, {}},
      {"tmp", 0, {}},
      {"\\tmp", 0, {}},
      {"C", 0, {}},
      {"C:\\A;tmp;C:\\B", 0, {"C:\\A"}},
      // Every token counts, however many: a bad 25th refuses the list.
      {ManyDirectories(25), 1, StoredDirectories(25)},
      {ManyDirectories(24) + "tmp;C:\\D24", 0, StoredDirectories(24)},
      {ManyDirectories(3000), 1, StoredDirectories(3000)},
  };
  for (const Case& c : cases) {
    RecordingWalker walker;
    EXPECT_EQ(walker.SetDirectories(c.spec.c_str()), c.result) << c.spec;
    EXPECT_EQ(walker.Directories(), c.dirs) << c.spec;
  }
}

TEST_F(WalkerListsTest, SetPatterns) {
  Strings many;
  std::string manySpec;
  for (int i = 0; i < 150; ++i) {
    many.push_back("P" + std::to_string(i));
    manySpec += "p" + std::to_string(i) + ",";
  }
  struct Case {
    std::string spec;
    int refuse;
    int result;
    Strings patterns;
    int refuseCalls;
  } cases[] = {
      {"*.*;*", 0, 1, {"*.*", "*"}, 2},
      {"a*;b?.txt x", 0, 1, {"A*", "B?.TXT", "X"}, 0},
      {"12345678901234", 0, 1, {"12345678901234"}, 0},
      {"a;123456789012345;b", 0, 0, {"A"}, 0},
      {"", 0, 0, {}, 0},
      {";;", 0, 1, {}, 0},
      {"A*;*", 1, 0, {"A*"}, 1},
      {"*.*", 1, 0, {}, 1},
      {"**;*.?;?", 1, 1, {"**", "*.?", "?"}, 0},
      {manySpec + "Q", 0, 1, many, 0},
      {manySpec + "123456789012345", 0, 1, many, 0},
  };
  for (const Case& c : cases) {
    RecordingWalker walker;
    walker.refuseMatchAll = c.refuse;
    EXPECT_EQ(walker.SetPatterns(c.spec.c_str()), c.result) << c.spec;
    EXPECT_EQ(walker.Patterns(), c.patterns) << c.spec;
    EXPECT_EQ(static_cast<int>(walker.hooks.size()), c.refuseCalls) << c.spec;
  }
}

// The byte after "*" is compared literally, so "*?" and "**" match only
// names holding that byte, which no file name does.
TEST_F(WalkerListsTest, MatchesPattern) {
  struct Case {
    const char* pattern;
    const char* name;
    int matches;
  } cases[] = {
      {"A*", "ABC", 1},    {"A*", "BAC", 0},      {"*A", "BA", 1},
      {"*A", "BANANA", 0}, {"*.TXT", "A.TXT", 1}, {"*.TXT", "A.B.TXT", 0},
      {"*AB", "XAB", 1},   {"*AB", "AAB", 0},     {"A?", "AB", 1},
      {"A?", "A", 0},      {"A?", "ABC", 0},      {"*?", "A", 0},
      {"*?", "?", 1},      {"**", "A", 0},        {"**", "*", 1},
      {"*", "A", 1},       {"*", "", 1},          {"*.*", "A.B", 1},
      {"*.*", "AB", 0},    {"*.*", ".", 1},       {"ABC", "ABC", 1},
      {"ABC", "ABCD", 0},  {"ABC", "AB", 0},      {"a*", "ABC", 0},
      {"?", "", 0},        {"", "", 1},           {"", "A", 0},
      {"*.?", "A.B", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST_F(WalkerListsTest, MatchesTriesEveryStoredPattern) {
  RecordingWalker none;
  RecordingWalker all;
  ASSERT_EQ(all.SetPatterns("*.*;*"), 1);
  RecordingWalker some;
  ASSERT_EQ(some.SetPatterns("*.txt;read*"), 1);
  for (const char* name : {"F", "A.TXT", "A.B.C", ".X", "README", "X.TXT.BAK"}) {
    EXPECT_EQ(none.Matches(name), 0) << name;
    EXPECT_EQ(all.Matches(name), 1) << name;
  }
  EXPECT_EQ(some.Matches("A.TXT"), 1);
  EXPECT_EQ(some.Matches("README"), 1);
  EXPECT_EQ(some.Matches("X.TXT.BAK"), 0);
  EXPECT_EQ(some.Matches("F"), 0);
}

// "*" anywhere in the list matches every name; no other pattern does.
TEST_F(WalkerListsTest, OnlyAStarMatchesEveryName) {
  const struct Case {
    const char* patterns;
    const char* name;
    int matches;
  } cases[] = {
      {"*.TXT;*", "F", 1}, {"A;B;*", "", 1},     {"*;A", "X.Y.Z", 1}, {"*.*", "F", 0},
      {"**", "A", 0},      {"*?", "A", 0},       {"*.TXT", "A", 0},   {"A*;?", "B", 1},
      {"A*;?", "BC", 0},   {"*.TXT;**", "B", 0},
  };
  for (const Case& c : cases) {
    RecordingWalker walker;
    ASSERT_EQ(walker.SetPatterns(c.patterns), 1) << c.patterns;
    EXPECT_EQ(walker.Matches(c.name), c.matches) << c.patterns << " " << c.name;
  }
}

}  // namespace
