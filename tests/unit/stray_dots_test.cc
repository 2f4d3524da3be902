// A "." or ".." where none belongs: after a subdirectory's first two
// entries, or anywhere in a root. It is what a directory shows whose chain
// runs on into another directory's first cluster (its own among them), so
// from there on nothing is the directory's for certain: the walk stops
// there, the directory stays, reported, and the run ends with status 1.
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "tests/support/recording_walker.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RecordingWalker;
using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;
using memvol::StayReport;
using Strings = std::vector<std::string>;

// C:\T\SUB and D:\ are where the stray entries go; the tests add what
// stands before and after them.
const char* const kTree =
    "C:\\ROOT.TXT\n"
    "C:\\KEEP\\K.TXT R\n"
    "C:\\KEEP\\IN\\J.TXT\n"
    "C:\\T\\A.TXT\n"
    "C:\\T\\SUB\\\n"
    "C:\\T\\B.TXT\n"
    "D:\\\n";

class StrayDotsTest : public VolumeTest {
 protected:
  // Puts into `holder`: N.TXT, unless `first`; then the stray `dots`, which
  // holds IN.TXT; then Z.TXT and Y\W.TXT, and N.TXT when `first`.
  void PlaceStray(const std::string& holder, const std::string& dots, bool first) {
    const std::string prefix = holder.back() == '\\' ? holder : holder + "\\";
    ASSERT_TRUE(volume().AddDirectory(holder));
    if (!first) {
      ASSERT_TRUE(volume().AddFile(prefix + "N.TXT"));
    }
    int stray = volume().AddStrayDots(holder, dots);
    ASSERT_GE(stray, 0);
    volume().AddChild(stray, "IN.TXT", kAttrArchive);
    ASSERT_TRUE(volume().AddFile(prefix + "Z.TXT"));
    ASSERT_TRUE(volume().AddFile(prefix + "Y\\W.TXT"));
    if (first) {
      ASSERT_TRUE(volume().AddFile(prefix + "N.TXT"));
    }
  }
};

// Returns the lines of `description` that begin with `prefix`.
std::string LinesBeginning(const std::string& description, const std::string& prefix) {
  std::string lines;
  size_t start = 0;
  while (start < description.size()) {
    size_t end = description.find('\n', start) + 1;
    if (description.compare(start, prefix.size(), prefix) == 0)
      lines += description.substr(start, end - start);
    start = end;
  }
  return lines;
}

// The fixture shows the fault: what the stray entry holds is reachable only
// through its cluster, which a walk that passed over it never searched.
TEST_F(StrayDotsTest, WhatTheEntryHoldsNoPathReaches) {
  Build(kTree);
  PlaceStray("C:\\T\\SUB", "..", false);
  EXPECT_NE(volume().Describe().find("C:\\T\\SUB\\..\\IN.TXT\n"), std::string::npos);
  EXPECT_FALSE(volume().Exists("C:\\T\\SUB\\..\\IN.TXT"));
}

struct StrayCase {
  const char* holder;  // where the stray entry goes
  const char* dots;
  bool first;          // placed before N.TXT, so that only the search's two precede it
  bool numbersTold;    // false: DOSBox's folder mounts, whose roots list "." and ".." first
  Strings args;        // after "zorv"
  const char* listed;  // the listed directory holding the stray entry
  Strings notReached;  // listed directories the run ended before
};

const StrayCase kCases[] = {
    {"C:\\T\\SUB", "..", false, true, {"/m", "C:\\T"}, "C:\\T", {}},
    {"C:\\T\\SUB", ".", false, true, {"/m", "C:\\T"}, "C:\\T", {}},
    {"C:\\T\\SUB", "..", true, true, {"/m", "C:\\T"}, "C:\\T", {}},
    {"C:\\T\\SUB", "..", false, true, {"/m", "/s", "C:\\T"}, "C:\\T", {}},
    {"C:\\T\\SUB", ".", true, true, {"/s", "C:\\T"}, "C:\\T", {}},
    {"C:\\T\\SUB", "..", false, false, {"/m", "/s", "/r", "C:\\T"}, "C:\\T", {}},
    {"C:\\T\\SUB\\D", "..", false, true, {"/m", "C:\\T"}, "C:\\T", {}},
    {"C:\\T\\SUB\\D", ".", true, true, {"/m", "/s", "C:\\T"}, "C:\\T", {}},
    // The listed directory itself stays, and the run ends there.
    {"C:\\T\\SUB", "..", false, true, {"/m", "C:\\T\\SUB", "C:\\KEEP"}, "C:\\T\\SUB", {"C:\\KEEP"}},
    {"C:\\T\\SUB",
     ".",
     true,
     true,
     {"/m", "/s", "C:\\T\\SUB", "C:\\KEEP"},
     "C:\\T\\SUB",
     {"C:\\KEEP"}},
    // A root holds neither "." nor ".."; a folder mount's lists both first.
    {"D:\\", "..", false, true, {"/m", "D:"}, "D:", {}},
    {"D:\\", ".", true, true, {"/m", "D:\\"}, "D:", {}},
    {"D:\\", "..", true, true, {"/s", "D:"}, "D:", {}},
    {"D:\\", ".", true, false, {"/m", "D:"}, "D:", {}},
    {"D:\\", "..", false, false, {"/m", "/s", "D:"}, "D:", {}},
    // A root listed through another spelling.
    {"D:\\", "..", true, true, {"/m", "D:\\Y\\.."}, "D:\\Y\\..", {}},
};

TEST_F(StrayDotsTest, DirectoryStaysWithWhatFollowsTheEntry) {
  for (const StrayCase& c : kCases) {
    for (bool deferred : {false, true}) {
      std::string args;
      for (const std::string& arg : c.args) args += " " + arg;
      SCOPED_TRACE(std::string(c.holder) + " \"" + c.dots + "\"" + (c.first ? " first" : "") +
                   (c.numbersTold ? "" : " untold") + args + (deferred ? " deferred" : ""));
      volume().Reset();
      Build(kTree);
      if (!c.numbersTold) {
        volume().TellNoDirectoryNumbers();
        volume().ListDotsInRoots();
      }
      if (deferred) volume().DeferDeletions();
      PlaceStray(c.holder, c.dots, c.first);
      const std::string before = volume().Describe();
      const bool root = c.holder[3] == '\0';
      if (root) volume().AnswerKey("Y");
      Strings command{"zorv"};
      command.insert(command.end(), c.args.begin(), c.args.end());
      RunResult r = RunZorv(command);

      EXPECT_FALSE(r.exited);
      EXPECT_EQ(r.status, 1);
      // Nothing failed to delete, and nothing is asked but the drive.
      const std::string question =
          "\n\aドライブ " + std::string(c.listed) + " のすべてのファイルを削除していいですか(Y/N)Y";
      EXPECT_EQ(Utf8FromCp932(r.out), root ? question : "");
      // Reported once, where it is; the directories above stay unreported.
      const std::string holder = root ? c.listed : c.holder;
      std::vector<StayReport> reports{{kStayStrayDots, holder, 0}};
      for (const std::string& dir : c.notReached) reports.push_back({kStayNotReached, dir, 0});
      EXPECT_EQ(volume().Reports(), reports);

      // Before the entry, the walk went as ever; from the entry on, nothing.
      const std::string prefix = holder + "\\";
      EXPECT_EQ(volume().Exists(prefix + "N.TXT"), c.first);
      EXPECT_TRUE(volume().Exists(prefix + "Z.TXT"));
      EXPECT_TRUE(volume().Exists(prefix + "Y\\W.TXT"));
      const std::string stray = std::string(c.holder) + (root ? "" : "\\") + c.dots + "\\";
      EXPECT_NE(volume().Describe().find(stray + "IN.TXT\n"), std::string::npos);
      for (const memvol::ServiceCall& call : volume().Calls()) {
        EXPECT_TRUE(call.path.rfind(prefix + c.dots + "\\", 0) != 0 && call.path != prefix + c.dots)
            << call.Text();
        // Never removed: it is damaged, not merely full.
        if (call.service == Service::kRemoveDirectory) {
          EXPECT_NE(call.path, holder);
        }
      }

      // Nothing outside the listed directory changed.
      const std::string listed = c.listed;
      for (const std::string& change : Changes()) {
        std::string path = change.substr(change.find(' ') + 1);
        if (change.rfind("SetAttributes ", 0) == 0) path.erase(path.rfind(' '));
        EXPECT_TRUE(root ? path.rfind("D:", 0) == 0
                         : path == listed || path.rfind(listed + "\\", 0) == 0)
            << change;
      }
      const std::string after = volume().Describe();
      if (root) {
        EXPECT_EQ(LinesBeginning(after, "C:"), LinesBeginning(before, "C:"));
      } else {
        EXPECT_EQ(LinesBeginning(after, "D:"), LinesBeginning(before, "D:"));
        EXPECT_EQ(LinesBeginning(after, "C:\\KEEP"), LinesBeginning(before, "C:\\KEEP"));
        EXPECT_TRUE(volume().Exists("C:\\ROOT.TXT"));
        // The parents stay, and T's own files went only where T is listed.
        EXPECT_TRUE(volume().Exists("C:\\T\\SUB"));
        EXPECT_EQ(volume().Exists("C:\\T\\A.TXT"), listed != "C:\\T");
        EXPECT_EQ(volume().Exists("C:\\T\\B.TXT"), listed != "C:\\T");
      }
    }
  }
}

// The walk's own part: no OnLeaveDirectory for the damaged directory, and
// its parent's search goes on after it.
TEST_F(StrayDotsTest, WalkStopsInTheDirectoryAndGoesOnInItsParent) {
  Build(kTree);
  PlaceStray("C:\\T\\SUB", "..", false);
  RecordingWalker walker;
  ASSERT_EQ(walker.SetPatterns("*.*"), 1);
  walker.hooks.clear();  // RefuseMatchAll's
  EXPECT_EQ(walker.Walk("C:\\T"), 0u);
  EXPECT_EQ(walker.hooks,
            (Strings{"OnFile C:\\T\\A.TXT", "OnEnterDirectory C:\\T\\SUB",
                     "OnFile C:\\T\\SUB\\N.TXT", "OnStrayDots C:\\T\\SUB", "OnFile C:\\T\\B.TXT"}));
  walker.hooks.clear();
  EXPECT_EQ(walker.Walk("C:\\T\\SUB"), kWalkedDamaged);
  EXPECT_EQ(walker.hooks, (Strings{"OnFile C:\\T\\SUB\\N.TXT", "OnStrayDots C:\\T\\SUB"}));
}

// A root's search: neither "." nor "..", where the platform numbers its
// directories, as every FAT root holds; both first, where it does not, as
// DOSBox's folder mounts list them; and either alone never.
TEST_F(StrayDotsTest, RootsListBothFirstOrNeither) {
  struct RootCase {
    bool numbersTold;
    bool listsDots;
    const char* stray;  // placed first among the root's own entries, or none
    bool damaged;
  };
  const RootCase cases[] = {
      {true, false, nullptr, false}, {false, false, nullptr, false}, {false, true, nullptr, false},
      {true, true, nullptr, true},   {false, false, ".", true},      {false, false, "..", true},
      {true, false, ".", true},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(std::string(c.numbersTold ? "told" : "untold") + (c.listsDots ? " dots" : "") +
                 " " + (c.stray ? c.stray : "-"));
    volume().Reset();
    Build(kTree);
    if (!c.numbersTold) volume().TellNoDirectoryNumbers();
    if (c.listsDots) volume().ListDotsInRoots();
    if (c.stray) {
      ASSERT_GE(volume().AddStrayDots("D:\\", c.stray), 0);
    }
    ASSERT_TRUE(volume().AddFile("D:\\F.TXT"));
    RecordingWalker walker;
    ASSERT_EQ(walker.SetPatterns("*.*"), 1);
    walker.hooks.clear();  // RefuseMatchAll's
    walker.hooks.clear();  // RefuseMatchAll's
    unsigned result = walker.Walk("D:");
    if (c.damaged) {
      EXPECT_EQ(result, kWalkedDamaged);
      EXPECT_EQ(walker.hooks, Strings{"OnStrayDots D:"});
    } else {
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(walker.hooks, Strings{"OnFile D:\\F.TXT"});
    }
  }
}

}  // namespace
