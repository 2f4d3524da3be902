// Subdirectory entries whose first cluster is not their own: 0 (the root's,
// also what an empty file whose attribute byte became 10h looks like) or
// that of a directory the walk has open. DOS follows the cluster, so such a
// "subdirectory" is the root or a loop; the walk must never enter, empty or
// remove it, and it stays as a failure.
#include <string.h>

#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;
using memvol::StayReport;

const char* const kTree =
    "C:\\ROOT.TXT\n"
    "C:\\KEEP\\K.TXT R\n"
    "C:\\KEEP\\IN\\J.TXT\n"
    "C:\\T\\A.TXT\n"
    "C:\\T\\SUB\\N.TXT\n"
    "C:\\T\\SUB\\D\\F.TXT\n";

class CrossLinkedTest : public VolumeTest {
 protected:
  // Fails the test for any service call that reaches below `entry` other
  // than its own search, or that changes `entry` itself.
  void ExpectNothingThrough(const std::string& entry) {
    const std::string search = entry + "\\*.*";
    for (const memvol::ServiceCall& call : volume().Calls()) {
      if (call.path == search) continue;
      EXPECT_TRUE(call.path.rfind(entry + "\\", 0) != 0) << call.Text();
      if (call.service == Service::kRemoveDirectory || call.service == Service::kSetAttributes ||
          call.service == Service::kDeleteFile) {
        EXPECT_NE(call.path, entry) << call.Text();
      }
    }
  }
};

// The fixture shows the fault: DOS's search of such an entry is the search
// of the directory its cluster names.
TEST_F(CrossLinkedTest, SearchingTheEntrySearchesWhatItsClusterNames) {
  Build(kTree);
  ASSERT_GE(volume().AddCrossLinkedDirectory("C:\\T\\SUB", "E", "C:\\"), 0);
  FindRecord record;
  ASSERT_EQ(FindFirst("C:\\T\\SUB\\E\\*.*", nullptr, kSearchAttributes, &record), 0);
  EXPECT_STREQ(record.name, "ROOT.TXT");
  EXPECT_EQ(SearchedDirectory("C:", record.reserved), kRootDirectory);
  EXPECT_TRUE(volume().Exists("C:\\T\\SUB\\E\\KEEP\\K.TXT"));
}

struct LinkCase {
  const char* holder;  // where the damaged entry E is
  const char* target;  // the directory whose cluster it holds
  bool numbersTold;    // false: the platform does not number directories
};

const LinkCase kLinks[] = {
    {"C:\\T\\SUB", "C:\\", true},              // cluster 0: the root, which holds no "." or ".."
    {"C:\\T\\SUB", "C:\\", false},             // the missing dots alone tell it
    {"C:\\T\\SUB\\D", "C:\\T\\SUB", true},     // the listed directory, open at level 0
    {"C:\\T\\SUB\\D", "C:\\T\\SUB\\D", true},  // its own holder
};

TEST_F(CrossLinkedTest, NeverEnteredEmptiedOrRemoved) {
  const std::vector<std::string> commands[] = {
      {"zorv", "/m", "C:\\T\\SUB"},
      {"zorv", "/m", "/s", "/r", "C:\\T\\SUB"},
      {"zorv", "/s", "C:\\T\\SUB"},
  };
  for (const LinkCase& c : kLinks) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(std::string(c.holder) + " -> " + c.target + (c.numbersTold ? "" : " untold") +
                   " " + args[1] + " " + args[2]);
      volume().Reset();
      Build(kTree);
      if (!c.numbersTold) volume().TellNoDirectoryNumbers();
      ASSERT_GE(volume().AddCrossLinkedDirectory(c.holder, "E", c.target), 0);
      const std::string entry = std::string(c.holder) + "\\E";
      RunResult r = RunZorv(args);
      EXPECT_FALSE(r.exited);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(volume().Reports(), (std::vector<StayReport>{{kStayNotADirectory, entry, 0}}));
      ExpectNothingThrough(entry);
      // Outside SUB nothing changed; inside, only what no damage reached.
      EXPECT_TRUE(volume().Exists("C:\\ROOT.TXT"));
      EXPECT_TRUE(volume().Exists("C:\\KEEP\\K.TXT"));
      EXPECT_TRUE(volume().Exists("C:\\KEEP\\IN\\J.TXT"));
      EXPECT_TRUE(volume().Exists("C:\\T\\A.TXT"));
      EXPECT_TRUE(volume().Exists(entry));
      EXPECT_FALSE(volume().Exists("C:\\T\\SUB\\N.TXT"));
    }
  }
}

// The holder's search goes on after the damaged entry, whose own search
// the walk ran in between: what follows it is walked and deleted.
TEST_F(CrossLinkedTest, WhatFollowsItIsWalked) {
  for (const LinkCase& c : kLinks) {
    SCOPED_TRACE(std::string(c.holder) + " -> " + c.target + (c.numbersTold ? "" : " untold"));
    volume().Reset();
    Build(kTree);
    if (!c.numbersTold) volume().TellNoDirectoryNumbers();
    ASSERT_GE(volume().AddCrossLinkedDirectory(c.holder, "E", c.target), 0);
    const std::string holder = c.holder;
    ASSERT_TRUE(volume().AddFile(holder + "\\Z.TXT"));
    ASSERT_TRUE(volume().AddDirectory(holder + "\\Y"));
    ASSERT_TRUE(volume().AddFile(holder + "\\Y\\W.TXT"));
    RunResult r = RunZorv({"zorv", "/m", "C:\\T\\SUB"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(volume().Reports(),
              (std::vector<StayReport>{{kStayNotADirectory, holder + "\\E", 0}}));
    EXPECT_TRUE(volume().Exists(holder + "\\E"));
    EXPECT_FALSE(volume().Exists(holder + "\\Z.TXT"));
    EXPECT_FALSE(volume().Exists(holder + "\\Y"));
    EXPECT_FALSE(volume().Exists("C:\\T\\SUB\\N.TXT"));
  }
}

// A listed directory other than a drive root gets the same check; the run
// then ends, as for any listed directory that stays.
TEST_F(CrossLinkedTest, ListedEntryIsNeverWalked) {
  for (bool numbersTold : {true, false}) {
    SCOPED_TRACE(numbersTold);
    volume().Reset();
    Build(kTree);
    if (!numbersTold) volume().TellNoDirectoryNumbers();
    ASSERT_GE(volume().AddCrossLinkedDirectory("C:\\T", "E", "C:\\"), 0);
    const std::string before = volume().Describe();
    RunResult r = RunZorv({"zorv", "/m", "C:\\T\\E", "C:\\T\\SUB"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(volume().Reports(), (std::vector<StayReport>{{kStayNotADirectory, "C:\\T\\E", 0},
                                                           {kStayNotReached, "C:\\T\\SUB", 0}}));
    EXPECT_EQ(volume().Describe(), before);
    ExpectNothingThrough("C:\\T\\E");
  }
}

// Where directories are not numbered (DOSBox's folder mounts), whatever the
// record's bytes held before counts for nothing: an ordinary tree goes.
TEST_F(CrossLinkedTest, UnnumberedDirectoriesAreWalkedAsUsual) {
  Build(kTree);
  volume().TellNoDirectoryNumbers();
  RunResult r = RunZorv({"zorv", "/m", "C:\\T"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(),
            "C:\\\nC:\\ROOT.TXT\nC:\\KEEP\\\nC:\\KEEP\\K.TXT R\n"
            "C:\\KEEP\\IN\\\nC:\\KEEP\\IN\\J.TXT\n");
}

}  // namespace
