// The walk: hook order, a key poll before every fetch, which entries are
// reported, and long names.
#include "tests/support/recording_walker.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RecordingWalker;
using memvol::Service;
using Strings = std::vector<std::string>;

class WalkerWalkTest : public VolumeTest {
 protected:
  // Walks `dirs` with the default patterns; returns the hooks called.
  Strings Walk(const char* dirs, const char* patterns = "*.*;*") {
    RecordingWalker walker;
    EXPECT_EQ(walker.SetPatterns(patterns), 1);
    EXPECT_EQ(walker.SetDirectories(dirs), 1);
    walker.hooks.clear();  // RefuseMatchAll's
    walker.Run();
    return walker.hooks;
  }

  // Returns the log of key polls and fetches, "KeyWaiting" and "Find".
  Strings PollsAndFetches() const {
    Strings sequence;
    for (const memvol::ServiceCall& call : volume().Calls()) {
      if (call.service == Service::kKeyWaiting) sequence.push_back("KeyWaiting");
      if (call.service == Service::kFindFirst || call.service == Service::kFindNext) {
        sequence.push_back("Find");
      }
    }
    return sequence;
  }

  memvol::MemoryVolume& volume() const { return memvol::Volume(); }
};

TEST_F(WalkerWalkTest, ReportsContentsBeforeTheirDirectory) {
  Build("C:\\A\\B\\C\\F\n");
  EXPECT_EQ(Walk("C:\\A"), (Strings{"OnEnterDirectory C:\\A\\B", "OnEnterDirectory C:\\A\\B\\C",
                                    "OnFile C:\\A\\B\\C\\F", "OnLeaveDirectory C:\\A\\B\\C",
                                    "OnLeaveDirectory C:\\A\\B"}));
}

TEST_F(WalkerWalkTest, PollsTheKeyboardBeforeEveryFetch) {
  Build("C:\\A\\B\\C\\F\nC:\\A\\G\n");
  Walk("C:\\A");
  Strings sequence = PollsAndFetches();
  // A: . .. B G end; B: . .. C end; C: . .. F end.
  ASSERT_EQ(sequence.size(), 2u * (5 + 4 + 4));
  for (size_t i = 0; i < sequence.size(); i += 2) {
    EXPECT_EQ(sequence[i], "KeyWaiting") << i;
    EXPECT_EQ(sequence[i + 1], "Find") << i;
  }
}

TEST_F(WalkerWalkTest, EmptyOrMissingDirectoryReportsNothing) {
  Build("C:\\E\\\n");
  EXPECT_EQ(Walk("C:\\E"), Strings{});
  EXPECT_EQ(PollsAndFetches(),
            (Strings{"KeyWaiting", "Find", "KeyWaiting", "Find", "KeyWaiting", "Find"}));
  volume().Reset();
  Build("C:\\E\\\n");
  EXPECT_EQ(Walk("C:\\NONE;Q:\\X"), Strings{});
  EXPECT_EQ(PollsAndFetches(), (Strings{"KeyWaiting", "Find", "KeyWaiting", "Find"}));
}

TEST_F(WalkerWalkTest, KeysTypedAheadReachOnKeyOnePerFetch) {
  Build("C:\\A\\F\nC:\\A\\G\n");
  volume().TypeKeys(std::string("x\0Q", 3));
  EXPECT_EQ(Walk("C:\\A"),
            (Strings{"OnKey 78", "OnKey 00", "OnKey 51", "OnFile C:\\A\\F", "OnFile C:\\A\\G"}));
  // The polls before ".", ".." and F took one key each.
  EXPECT_EQ(volume().CallTexts({Service::kReadKey, Service::kFindFirst, Service::kFindNext}),
            (Strings{"ReadKey", "FindFirst C:\\A\\*.*", "ReadKey", "FindNext C:\\A\\*.*", "ReadKey",
                     "FindNext C:\\A\\*.*", "FindNext C:\\A\\*.*", "FindNext C:\\A\\*.*"}));
}

TEST_F(WalkerWalkTest, PatternsSortFilesButNeverDirectories) {
  Build("C:\\A\\X.TXT\\F\nC:\\A\\README\nC:\\A\\B.TXT\n");
  EXPECT_EQ(Walk("C:\\A", "*.TXT"),
            (Strings{"OnEnterDirectory C:\\A\\X.TXT", "OnOtherFile C:\\A\\X.TXT\\F",
                     "OnLeaveDirectory C:\\A\\X.TXT", "OnOtherFile C:\\A\\README",
                     "OnFile C:\\A\\B.TXT"}));
}

// Only the search's own "." and ".." are skipped; a search that returns
// other names beginning with a dot, as a host's does, has them walked.
TEST_F(WalkerWalkTest, DotNamedEntriesAreWalked) {
  volume().ReturnEveryName();
  Build("C:\\A\\.GIT\\HEAD\nC:\\A\\...\\\nC:\\A\\.X\n");
  EXPECT_EQ(Walk("C:\\A"), (Strings{"OnEnterDirectory C:\\A\\.GIT", "OnFile C:\\A\\.GIT\\HEAD",
                                    "OnLeaveDirectory C:\\A\\.GIT", "OnEnterDirectory C:\\A\\...",
                                    "OnLeaveDirectory C:\\A\\...", "OnFile C:\\A\\.X"}));
}

// The path buffer holds a name of the longest length a search returns;
// under AddressSanitizer an overrun would stop the test.
TEST_F(WalkerWalkTest, LongestNamesFitThePathBuffer) {
  volume().ReturnEveryName();  // longer than 8.3 where the host allows it
  std::string dir(kMaxNameLength, 'D');
  std::string file(kMaxNameLength, 'F');
  Build("C:\\" + dir + "\\" + dir + "\\" + file + "\n");
  std::string below = "C:\\" + dir + "\\" + dir;
  EXPECT_EQ(Walk(("C:\\" + dir).c_str()),
            (Strings{"OnEnterDirectory " + below, "OnFile " + below + "\\" + file,
                     "OnLeaveDirectory " + below}));
}

TEST_F(WalkerWalkTest, WalksEveryListedDirectoryInOrder) {
  Build("C:\\A\\F\nD:\\B\\G\nC:\\F2\n");
  EXPECT_EQ(Walk("D:\\B,C:\\A"), (Strings{"OnFile D:\\B\\G", "OnFile C:\\A\\F"}));
}

}  // namespace
