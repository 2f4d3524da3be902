// Deletions handed on (DeleteFileSoon) and collected later: each failure
// told once, in its place among the messages, before its directory goes
// and before the run ends.
#include <algorithm>

#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;
using memvol::StayReport;
using Strings = std::vector<std::string>;
using Reports = std::vector<StayReport>;

const int kAccessDenied = 5;

// The line a file that could not be deleted gets on standard output.
std::string DeleteFailedLine(const std::string& path) {
  return "\n\a" + path + " の削除に失敗しました";
}

class DeferredDeletionsTest : public VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    volume().DeferDeletions();
  }

  // Returns the log's deletions, removals and collections in order.
  static Strings Deletions() {
    return memvol::Volume().CallTexts({Service::kDeleteFileSoon, Service::kFinishDeletions,
                                       Service::kDeleteFile, Service::kRemoveDirectory});
  }
};

// A failure found when the deletion finishes is reported once, with its
// reason; the directories above it stay without a report of their own,
// whichever level held it and wherever it was collected.
TEST_F(DeferredDeletionsTest, FailureIsReportedOnceAndNotAgainAbove) {
  struct Case {
    const char* tree;
    const char* failing;
    std::vector<std::string> args;
    Reports reports;
  } cases[] = {
      // Collected when B is left, before B's removal.
      {"C:\\A\\B\\F\nC:\\A\\B\\G\n",
       "C:\\A\\B\\F",
       {"zorv", "/m", "C:\\A", "C:\\X"},
       {{kStayNotDeleted, "C:\\A\\B\\F", 7}, {kStayNotReached, "C:\\X", 0}}},
      // Handed on in A before B was entered, collected when B is left.
      {"C:\\A\\F\nC:\\A\\B\\G\n",
       "C:\\A\\F",
       {"zorv", "/m", "C:\\A", "C:\\X"},
       {{kStayNotDeleted, "C:\\A\\F", 7}, {kStayNotReached, "C:\\X", 0}}},
      // The listed directory's own file, collected after its walk ended.
      {"C:\\A\\B\\\nC:\\A\\F\n",
       "C:\\A\\F",
       {"zorv", "/m", "C:\\A", "C:\\X"},
       {{kStayNotDeleted, "C:\\A\\F", 7}, {kStayNotReached, "C:\\X", 0}}},
      // Kept by /s, B is not "not removed" either.
      {"C:\\A\\B\\F\n",
       "C:\\A\\B\\F",
       {"zorv", "/m", "/s", "C:\\A"},
       {{kStayNotDeleted, "C:\\A\\B\\F", 7}}},
      // Kept by /r, A neither.
      {"C:\\A\\F\n", "C:\\A\\F", {"zorv", "/m", "/r", "C:\\A"}, {{kStayNotDeleted, "C:\\A\\F", 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tree) + c.args[2]);
    volume().Reset();
    volume().DeferDeletions();
    Build(c.tree);
    volume().FailOn(Service::kDeleteFileSoon, c.failing, 7);
    RunResult r = RunZorv(c.args);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Utf8FromCp932(r.out), DeleteFailedLine(c.failing));
    EXPECT_EQ(volume().Reports(), c.reports);
    EXPECT_TRUE(volume().Exists(c.failing));
    EXPECT_TRUE(volume().DeletionsOnTheirWay().empty());
  }
}

TEST_F(DeferredDeletionsTest, FilesGoBeforeTheirDirectoryAndAttributesComeBack) {
  Build("C:\\A\\B\\F RH\nC:\\A\\B\\G\nC:\\A\\H\n");
  volume().FailOn(Service::kDeleteFileSoon, "C:\\A\\B\\F");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Deletions(),
            (Strings{"DeleteFileSoon C:\\A\\B\\F", "DeleteFileSoon C:\\A\\B\\G", "FinishDeletions",
                     "DeleteFile C:\\A\\B\\F", "DeleteFile C:\\A\\B\\G", "RemoveDirectory C:\\A\\B",
                     "DeleteFileSoon C:\\A\\H", "FinishDeletions", "DeleteFile C:\\A\\H",
                     "RemoveDirectory C:\\A"}));
  // The byte found by the search is written back after the failure, as
  // for one that fails at once.
  EXPECT_EQ(volume().AttributesOf("C:\\A\\B\\F"), 0x03);
  EXPECT_EQ(volume().Reports(), (Reports{{kStayNotDeleted, "C:\\A\\B\\F", kAccessDenied}}));
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\B\\\nC:\\A\\B\\F RH\n");
}

// Failures come in the order the deletions were handed on, and before one
// found at once, which is told as soon as it is found.
TEST_F(DeferredDeletionsTest, FailuresKeepTheirOrder) {
  Build("C:\\A\\F1\nC:\\A\\F2\nC:\\A\\F3\nC:\\A\\F4\n");
  volume().FailOn(Service::kDeleteFileSoon, "C:\\A\\F2", 7);
  volume().FailOn(Service::kDeleteFileSoon, "C:\\A\\F1", 9);
  volume().FailOn(Service::kDeleteFile, "C:\\A\\F3");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Utf8FromCp932(r.out), DeleteFailedLine("C:\\A\\F1") + DeleteFailedLine("C:\\A\\F2") +
                                      DeleteFailedLine("C:\\A\\F3"));
  EXPECT_EQ(volume().Reports(), (Reports{{kStayNotDeleted, "C:\\A\\F1", 9},
                                         {kStayNotDeleted, "C:\\A\\F2", 7},
                                         {kStayNotDeleted, "C:\\A\\F3", kAccessDenied}}));
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F1\nC:\\A\\F2\nC:\\A\\F3\n");
}

// A question waits for the deletions before it: their failures come first,
// and the answer C ends the run with none of them left on its way.
TEST_F(DeferredDeletionsTest, QuestionComesAfterTheDeletionsBeforeIt) {
  struct Case {
    const char* answer;
    bool exits;
    const char* after;  // standard output after the question
    const char* left;
  } cases[] = {
      {"Y", false, "Y", "C:\\\nC:\\A\\\nC:\\A\\F1\n"},
      {"N", false, "N 削除しませんでした", "C:\\\nC:\\A\\\nC:\\A\\F1\nC:\\A\\F2 R\n"},
      {"C", true, "C", "C:\\\nC:\\A\\\nC:\\A\\F1\nC:\\A\\F2 R\nC:\\A\\F3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    volume().Reset();
    volume().DeferDeletions();
    Build("C:\\A\\F0\nC:\\A\\F1\nC:\\A\\F2 R\nC:\\A\\F3\n");
    volume().FailOn(Service::kDeleteFileSoon, "C:\\A\\F1");
    volume().AnswerKeys(c.answer);
    RunResult r = RunZorv({"zorv", "C:\\A"});
    EXPECT_EQ(r.exited, c.exits);
    EXPECT_EQ(r.status, c.exits ? 0 : 1);
    EXPECT_EQ(Utf8FromCp932(r.out),
              DeleteFailedLine("C:\\A\\F1") +
                  "\n\aC:\\A\\F2 は ReadOnly 属性ですが削除しますか(Y/N/M/C)" + c.after);
    EXPECT_EQ(volume().Describe(), c.left);
    EXPECT_TRUE(volume().DeletionsOnTheirWay().empty());
  }
}

// Q waits for the deletions before its notice; those that fail are told
// before it.
TEST_F(DeferredDeletionsTest, QuitKeyWaitsForTheDeletionsOnTheirWay) {
  Build("C:\\A\\F1\nC:\\A\\F2\nC:\\A\\F3\n");
  volume().FailOn(Service::kDeleteFileSoon, "C:\\A\\F1");
  // Four keys go to the polls before ".", "..", F1 and F2; Q comes before F3.
  volume().TypeKeys("abcdQ");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Utf8FromCp932(r.out), DeleteFailedLine("C:\\A\\F1") + kAbortedUtf8);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F1\nC:\\A\\F3\n");
  EXPECT_TRUE(volume().DeletionsOnTheirWay().empty());
}

// The drive question comes before anything is handed on, and its refusal
// leaves everything.
TEST_F(DeferredDeletionsTest, DriveQuestionComesBeforeAnyDeletion) {
  Build("C:\\A\\F\nD:\\G\n");
  volume().AnswerKeys("N");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A", "D:"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Deletions(), Strings{});
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F\nD:\\\nD:\\G\n");
}

// What a run leaves and says is the same whether deletions are handed on
// or made at once.
TEST_F(DeferredDeletionsTest, SameOutcomeAsDeletingAtOnce) {
  struct Case {
    const char* tree;
    std::vector<std::string> args;
    const char* answers;
  } cases[] = {
      {"C:\\A\\B\\F\nC:\\A\\B\\G H\nC:\\A\\C\\\nC:\\A\\H\n", {"zorv", "C:\\A"}, "NY"},
      {"C:\\A\\B\\F\nC:\\A\\B\\G H\nC:\\A\\H S\n", {"zorv", "/s", "C:\\A"}, "YN"},
      {"C:\\A\\F\nC:\\B\\G R\nC:\\B\\H\n", {"zorv", "/r", "C:\\A", "C:\\B"}, "M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    std::string out[2];
    std::string left[2];
    Reports reports[2];
    int status[2];
    for (int defer = 0; defer < 2; ++defer) {
      volume().Reset();
      if (defer) volume().DeferDeletions();
      Build(c.tree);
      volume().AnswerKeys(c.answers);
      RunResult r = RunZorv(c.args);
      out[defer] = r.out;
      status[defer] = r.status;
      left[defer] = volume().Describe();
      reports[defer] = volume().Reports();
    }
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(status[1], status[0]);
    EXPECT_EQ(left[1], left[0]);
    EXPECT_EQ(reports[1], reports[0]);
  }
}

// A subdirectory's removal handed on too, made after everything inside it
// and collected later: what a run leaves and says is the same as deleting
// at once, failures in flight and kept files included.
TEST_F(DeferredDeletionsTest, RemovalsHandedOnSayTheSameAsAtOnce) {
  struct Case {
    const char* tree;
    std::vector<std::string> args;
    const char* answers;
    const char* failing;  // fails when it is deleted or removed, or ""
  } cases[] = {
      {"C:\\A\\B\\C\\F\nC:\\A\\B\\G\nC:\\A\\D\\H\nC:\\A\\I\n", {"zorv", "/m", "C:\\A"}, "", ""},
      {"C:\\A\\B\\C\\F\nC:\\A\\B\\G\nC:\\A\\D\\H\nC:\\A\\I\n",
       {"zorv", "/m", "C:\\A", "C:\\X"},
       "",
       "C:\\A\\B\\C\\F"},
      {"C:\\A\\B\\C\\F\nC:\\A\\B\\G\nC:\\A\\D\\H\nC:\\A\\I\n",
       {"zorv", "/m", "C:\\A"},
       "",
       "C:\\A\\B\\C"},
      {"C:\\A\\B\\C\\F\nC:\\A\\B\\G\nC:\\A\\D\\H\n",
       {"zorv", "/m", "C:\\A", "C:\\D"},
       "",
       "C:\\A\\D"},
      // Kept by the answer N two levels down: every directory above stays
      // silently, and the run succeeds.
      {"C:\\A\\B\\C\\F R\nC:\\A\\B\\G\nC:\\A\\D\\H\n", {"zorv", "C:\\A"}, "N", ""},
      {"C:\\A\\B\\C\\F R\nC:\\A\\B\\G\nC:\\A\\D\\H\n", {"zorv", "C:\\A"}, "N", "C:\\A\\D\\H"},
      {"C:\\A\\B\\F\nC:\\A\\C\\G\n", {"zorv", "/m", "/s", "C:\\A"}, "", "C:\\A\\C\\G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tree) + c.answers + c.failing);
    std::string out[3];
    std::string left[3];
    Reports reports[3];
    int status[3];
    // At once, deletions handed on, and removals handed on too.
    for (int mode = 0; mode < 3; ++mode) {
      volume().Reset();
      if (mode > 0) volume().DeferDeletions();
      if (mode > 1) volume().DeferRemovals();
      Build(c.tree);
      if (*c.failing != 0) {
        bool directory = (volume().AttributesOf(c.failing) & kAttrDirectory) != 0;
        Service at = directory ? Service::kRemoveDirectory : Service::kDeleteFile;
        Service soon = directory ? Service::kRemoveDirectorySoon : Service::kDeleteFileSoon;
        volume().FailOn(mode == 0 || (directory && mode == 1) ? at : soon, c.failing, 0);
      }
      volume().AnswerKeys(c.answers);
      RunResult r = RunZorv(c.args);
      out[mode] = r.out;
      status[mode] = r.status;
      left[mode] = volume().Describe();
      reports[mode] = volume().Reports();
      EXPECT_TRUE(volume().DeletionsOnTheirWay().empty());
      bool handedOn = !volume().CallTexts({Service::kRemoveDirectorySoon}).empty();
      bool removesSubdirectories = std::count(c.args.begin(), c.args.end(), "/s") == 0;
      EXPECT_EQ(handedOn, mode == 2 && removesSubdirectories) << mode;
    }
    for (int mode = 1; mode < 3; ++mode) {
      SCOPED_TRACE(mode);
      EXPECT_EQ(Utf8FromCp932(out[mode]), Utf8FromCp932(out[0]));
      EXPECT_EQ(status[mode], status[0]);
      EXPECT_EQ(left[mode], left[0]);
      EXPECT_EQ(reports[mode], reports[0]);
    }
    EXPECT_EQ(status[0], *c.failing != 0 ? 1 : 0);
  }
}

}  // namespace
