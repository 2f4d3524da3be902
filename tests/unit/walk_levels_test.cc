// The walk's levels: one shared path that grows while deeper levels are
// open, one find record worked by every level, how each level's path ends,
// and the marks a subclass keeps per level.
#include <stdio.h>

#include "tests/support/recording_walker.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RecordingWalker;
using memvol::Service;
using Strings = std::vector<std::string>;

class WalkLevelsTest : public VolumeTest {
 protected:
  // Walks `dir` with the default patterns; returns the hooks with the
  // records the directory hooks were given.
  Strings Walk(const std::string& dir) {
    RecordingWalker walker;
    walker.showEntries = true;
    EXPECT_EQ(walker.SetPatterns("*.*;*"), 1);
    EXPECT_EQ(walker.SetDirectories(dir.c_str()), 1);
    walker.hooks.clear();
    walker.Run();
    return walker.hooks;
  }
};

// Eight levels of the longest names make the path some 2,000 bytes, so it
// is moved several times while the levels above are open; each level's
// next file comes after its subdirectory, once the path has grown below it.
// A hidden directory's record keeps its attribute while the deeper levels'
// searches work the same record.
TEST_F(WalkLevelsTest, PathsAndRecordsSurviveThePathGrowingBelowThem) {
  volume().ReturnEveryName();  // names longer than 8.3, as a host allows
  const int kLevels = 8;
  std::string names[kLevels];
  std::string dirs[kLevels];  // dirs[i]: the path of level i + 1
  std::string dir = "C:\\T";
  for (int i = 0; i < kLevels; ++i) {
    names[i] =
        std::string(kMaxNameLength - 1, static_cast<char>('A' + i)) + static_cast<char>('0' + i);
    dir += "\\" + names[i];
    dirs[i] = dir;
  }
  std::string tree = dirs[kLevels - 1] + "\\BOTTOM\n";
  for (int i = 0; i < kLevels; ++i) tree += dirs[i] + "\\NEXT" + std::to_string(i) + "\n";
  tree += dirs[2] + "\\ H\n";
  Build(tree);

  Strings expected;
  auto record = [&](int i) { return " | " + names[i] + (i == 2 ? " 12" : " 10"); };
  for (int i = 0; i < kLevels; ++i) expected.push_back("OnEnterDirectory " + dirs[i] + record(i));
  expected.push_back("OnFile " + dirs[kLevels - 1] + "\\BOTTOM");
  for (int i = kLevels - 1; i >= 0; --i) {
    expected.push_back("OnFile " + dirs[i] + "\\NEXT" + std::to_string(i));
    expected.push_back("OnLeaveDirectory " + dirs[i] + record(i));
  }
  EXPECT_EQ(Walk("C:\\T"), expected);
}

// How a level's path ends is carried from level to level: a name ending in
// 表 (95h 5Ch) ends in a second byte, not a separator, so its directory is
// searched below it, at every depth.
TEST_F(WalkLevelsTest, ANameEndingInFiveCIsSearchedBelowAtEveryLevel) {
  const std::string hyo = "\x95\x5C";
  volume().UseShiftJisLeadBytes();
  Build("C:\\T\\" + hyo + "\\" + hyo + "\\F\n");
  std::string first = "C:\\T\\" + hyo;
  std::string second = first + "\\" + hyo;
  EXPECT_EQ(Walk("C:\\T"),
            (Strings{"OnEnterDirectory " + first + " | " + hyo + " 10",
                     "OnEnterDirectory " + second + " | " + hyo + " 10", "OnFile " + second + "\\F",
                     "OnLeaveDirectory " + second + " | " + hyo + " 10",
                     "OnLeaveDirectory " + first + " | " + hyo + " 10"}));
  EXPECT_EQ(volume().CallTexts({Service::kFindFirst}),
            (Strings{"FindFirst C:\\T\\*.*", "FindFirst " + first + "\\*.*",
                     "FindFirst " + second + "\\*.*"}));
}

// Marks set on a level are its own: seen when that level is left, never by
// a level opened later in the same place, kept apart from the walker's own
// bits however many bits are set, and the listed directory's come back
// from Walk.
TEST_F(WalkLevelsTest, LevelMarksBelongToTheirLevel) {
  Build("C:\\T\\A\\F\nC:\\T\\B\\G\nC:\\T\\B\\H\nC:\\T\\C\\\n");
  RecordingWalker walker;
  walker.afterHook = [](RecordingWalker& w) {
    const std::string& hook = w.hooks.back();
    int deepest = w.LevelCount() - 1;
    if (hook == "OnEnterDirectory C:\\T\\B") w.SetLevelMarks(deepest, 0xFF);
    if (hook.compare(0, 7, "OnFile ") == 0) {
      w.SetLevelMarks(deepest, w.LevelMarks(deepest) | 0x10);
      w.SetLevelMarks(0, 0x80);
    }
    if (hook.compare(0, 17, "OnLeaveDirectory ") == 0) {
      char marks[8];
      snprintf(marks, sizeof marks, " %02X", w.LevelMarks(deepest));
      w.hooks.back() += marks;
    }
  };
  ASSERT_EQ(walker.SetPatterns("*.*;*"), 1);
  ASSERT_EQ(walker.SetDirectories("C:\\T"), 1);
  walker.hooks.clear();  // RefuseMatchAll's
  EXPECT_EQ(walker.Walk("C:\\T"), 0x80u);
  EXPECT_EQ(walker.hooks,
            (Strings{"OnEnterDirectory C:\\T\\A", "OnFile C:\\T\\A\\F",
                     "OnLeaveDirectory C:\\T\\A 10", "OnEnterDirectory C:\\T\\B",
                     "OnFile C:\\T\\B\\G", "OnFile C:\\T\\B\\H", "OnLeaveDirectory C:\\T\\B F0",
                     "OnEnterDirectory C:\\T\\C", "OnLeaveDirectory C:\\T\\C 00"}));
  EXPECT_EQ(volume().CallTexts({Service::kFindFirst}),
            (Strings{"FindFirst C:\\T\\*.*", "FindFirst C:\\T\\A\\*.*", "FindFirst C:\\T\\B\\*.*",
                     "FindFirst C:\\T\\C\\*.*"}));
}

}  // namespace
