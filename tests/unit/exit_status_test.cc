// The exit status and the reports of what stays: 0 when everything went or
// stayed by the user's choice, 1 when anything else stays, and one report
// per cause, never again for the directories above it.
#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;
using memvol::StayReport;
using Reports = std::vector<StayReport>;
using Strings = std::vector<std::string>;

const int kAccessDenied = 5;  // the volume's result for an injected fault

const int kPathNotFound = 3;  // DOSBox's answer for a directory it cannot enter

struct Fault {
  Service service;
  const char* path;
  int error = 0;  // the volume's usual failure
};

struct StatusCase {
  const char* label;
  Strings args;      // after the program name
  const char* tree;  // Build's lines
  std::vector<Fault> faults;
  const char* answers;  // keys typed at questions
  int status;
  Reports reports;
  const char* remains;  // Describe() afterwards
};

class ExitStatusTest : public VolumeTest {};

TEST_F(ExitStatusTest, StatusAndReports) {
  const char* const kTree = "C:\\A\\F R\nC:\\A\\D\\G\nC:\\B\\H\n";
  const StatusCase cases[] = {
      {"everything goes", {"/m", "C:\\A"}, kTree, {}, "", 0, {}, "C:\\\nC:\\B\\\nC:\\B\\H\n"},
      {"kept by N",
       {"C:\\A"},
       kTree,
       {},
       "n",
       0,
       {},
       "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\B\\\nC:\\B\\H\n"},
      {"kept by N under /r",
       {"/r", "C:\\A"},
       kTree,
       {},
       "n",
       0,
       {},
       "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\B\\\nC:\\B\\H\n"},
      // The end of input answers like N, but nobody chose: a failure.
      {"question met the end of input",
       {"C:\\A"},
       kTree,
       {},
       "",
       1,
       {{kStayNoAnswer, "C:\\A\\F", 0}},
       "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\B\\\nC:\\B\\H\n"},
      {"attributes that cannot be changed",
       {"/m", "C:\\A"},
       kTree,
       {{Service::kSetAttributes, "C:\\A\\F"}},
       "",
       1,
       {{kStayAttributesKept, "C:\\A\\F", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\B\\\nC:\\B\\H\n"},
      // Gone in this run before its turn: nothing stays, the run goes on.
      {"the same directory named twice",
       {"/m", "C:\\A", "c:\\a\\.", "C:\\B"},
       kTree,
       {},
       "",
       0,
       {},
       "C:\\\n"},
      {"inside an earlier listed directory",
       {"/m", "C:\\A", "C:\\A\\D", "C:\\B"},
       kTree,
       {},
       "",
       0,
       {},
       "C:\\\n"},
      {"inside an earlier one kept by /r",
       {"/m", "/r", "C:\\A", "C:\\A\\D"},
       kTree,
       {},
       "",
       0,
       {},
       "C:\\\nC:\\A\\\nC:\\B\\\nC:\\B\\H\n"},
      // There at the start and still there, though its search says no
      // such directory (DOSBox cannot enter a hidden one): not gone.
      {"searched as missing, yet still there",
       {"/m", "C:\\A", "C:\\B"},
       kTree,
       {{Service::kFindFirst, "C:\\B\\*.*", kPathNotFound}},
       "",
       1,
       {{kStayNotFound, "C:\\B", kPathNotFound}},
       "C:\\\nC:\\B\\\nC:\\B\\H\n"},
      {"missing before the run began",
       {"/m", "C:\\A", "C:\\A\\NONE"},
       kTree,
       {},
       "",
       1,
       {{kStayNotFound, "C:\\A\\NONE", kPathNotFound}},
       "C:\\\nC:\\B\\\nC:\\B\\H\n"},
      {"kept by /s",
       {"/m", "/s", "C:\\A"},
       kTree,
       {},
       "",
       0,
       {},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\B\\\nC:\\B\\H\n"},
      {"kept by /s and /r",
       {"/m", "/s", "/r", "C:\\A"},
       kTree,
       {},
       "",
       0,
       {},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\B\\\nC:\\B\\H\n"},
      {"kept by /r",
       {"/m", "/r", "C:\\A"},
       kTree,
       {},
       "",
       0,
       {},
       "C:\\\nC:\\A\\\nC:\\B\\\nC:\\B\\H\n"},
      // Reported where it happens; C:\A, which then cannot go, is not.
      {"unsearchable subdirectory",
       {"/m", "C:\\A"},
       kTree,
       {{Service::kFindFirst, "C:\\A\\D\\*.*"}},
       "",
       1,
       {{kStayUnsearchable, "C:\\A\\D", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\A\\D\\G\nC:\\B\\\nC:\\B\\H\n"},
      {"unsearchable subdirectory under /r",
       {"/m", "/r", "C:\\A"},
       kTree,
       {{Service::kFindFirst, "C:\\A\\D\\*.*"}},
       "",
       1,
       {{kStayUnsearchable, "C:\\A\\D", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\A\\D\\G\nC:\\B\\\nC:\\B\\H\n"},
      {"unsearchable subdirectory kept by /s",
       {"/m", "/s", "/r", "C:\\A"},
       kTree,
       {{Service::kFindFirst, "C:\\A\\D\\*.*"}},
       "",
       1,
       {{kStayUnsearchable, "C:\\A\\D", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\A\\D\\G\nC:\\B\\\nC:\\B\\H\n"},
      // Returned by its parent's search, not found by its own: it is there
      // (GetAttributes finds it), so /s did not keep it by choice.
      {"subdirectory that cannot be entered, under /s",
       {"/m", "/s", "C:\\A"},
       kTree,
       {{Service::kFindFirst, "C:\\A\\D\\*.*", kPathNotFound}},
       "",
       1,
       {{kStayUnsearchable, "C:\\A\\D", kPathNotFound}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\A\\D\\G\nC:\\B\\\nC:\\B\\H\n"},
      {"subdirectory that cannot be entered, under /s /r",
       {"/m", "/s", "/r", "C:\\A"},
       kTree,
       {{Service::kFindFirst, "C:\\A\\D\\*.*", kPathNotFound}},
       "",
       1,
       {{kStayUnsearchable, "C:\\A\\D", kPathNotFound}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\A\\D\\G\nC:\\B\\\nC:\\B\\H\n"},
      // Unsearchable but empty: it goes, so nothing stays to report.
      {"unsearchable empty subdirectory",
       {"/m", "C:\\A"},
       "C:\\A\\D\\\n",
       {{Service::kFindFirst, "C:\\A\\D\\*.*"}},
       "",
       0,
       {},
       "C:\\\n"},
      {"unsearchable deep down",
       {"/m", "C:\\A"},
       "C:\\A\\B\\D\\G\nC:\\A\\B\\K\n",
       {{Service::kFindFirst, "C:\\A\\B\\D\\*.*"}},
       "",
       1,
       {{kStayUnsearchable, "C:\\A\\B\\D", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\A\\B\\\nC:\\A\\B\\D\\\nC:\\A\\B\\D\\G\n"},
      {"subdirectory whose removal fails",
       {"/m", "C:\\A"},
       kTree,
       {{Service::kRemoveDirectory, "C:\\A\\D"}},
       "",
       1,
       {{kStayNotRemoved, "C:\\A\\D", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\B\\\nC:\\B\\H\n"},
      {"subdirectory whose removal fails under /r",
       {"/m", "/r", "C:\\A"},
       kTree,
       {{Service::kRemoveDirectory, "C:\\A\\D"}},
       "",
       1,
       {{kStayNotRemoved, "C:\\A\\D", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\B\\\nC:\\B\\H\n"},
      {"listed directory whose removal fails",
       {"/m", "C:\\A"},
       kTree,
       {{Service::kRemoveDirectory, "C:\\A"}},
       "",
       1,
       {{kStayNotRemoved, "C:\\A", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\B\\\nC:\\B\\H\n"},
      // Said on standard output, and why on standard error; the
      // directories above it are not reported again.
      {"file that cannot be deleted",
       {"/m", "C:\\A"},
       kTree,
       {{Service::kDeleteFile, "C:\\A\\D\\G"}},
       "",
       1,
       {{kStayNotDeleted, "C:\\A\\D\\G", kAccessDenied}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\A\\D\\G\nC:\\B\\\nC:\\B\\H\n"},
      {"missing listed directory",
       {"/m", "C:\\NONE"},
       kTree,
       {},
       "",
       1,
       {{kStayNotFound, "C:\\NONE", kPathNotFound}},
       nullptr},
      {"missing listed directory under /r",
       {"/m", "/r", "C:\\NONE"},
       kTree,
       {},
       "",
       1,
       {{kStayNotFound, "C:\\NONE", kPathNotFound}},
       nullptr},
      // The run ends there, whatever ended it; what it never reached is
      // named, one report each.
      // Searched as it is, it matches nothing: no directory was emptied.
      {"doubled backslash under /r",
       {"/m", "/r", "C:\\\\"},
       kTree,
       {},
       "",
       1,
       {{kStayNotFound, "C:\\", 0}},
       nullptr},
      {"missing listed directory ends the run",
       {"/m", "C:\\NONE", "C:\\B", "C:\\A"},
       kTree,
       {},
       "",
       1,
       {{kStayNotFound, "C:\\NONE", kPathNotFound},
        {kStayNotReached, "C:\\B", 0},
        {kStayNotReached, "C:\\A", 0}},
       nullptr},
      {"missing listed directory under /r goes on",
       {"/m", "/r", "C:\\NONE", "C:\\B"},
       kTree,
       {},
       "",
       1,
       {{kStayNotFound, "C:\\NONE", kPathNotFound}},
       "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\A\\D\\\nC:\\A\\D\\G\nC:\\B\\\n"},
      {"kept by N ends the run",
       {"C:\\A", "C:\\B"},
       kTree,
       {},
       "n",
       1,
       {{kStayNotReached, "C:\\B", 0}},
       "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\B\\\nC:\\B\\H\n"},
      {"kept by /s ends the run",
       {"/m", "/s", "C:\\A", "C:\\B"},
       kTree,
       {},
       "",
       1,
       {{kStayNotReached, "C:\\B", 0}},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\B\\\nC:\\B\\H\n"},
      {"kept by /s and /r goes on",
       {"/m", "/s", "/r", "C:\\A", "C:\\B"},
       kTree,
       {},
       "",
       0,
       {},
       "C:\\\nC:\\A\\\nC:\\A\\D\\\nC:\\B\\\n"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.label);
    volume().Reset();
    Build(c.tree);
    for (const Fault& fault : c.faults) volume().FailOn(fault.service, fault.path, fault.error);
    volume().AnswerKeys(c.answers);
    Strings args{"zorv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunZorv(args);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(volume().Reports(), c.reports);
    if (c.remains != nullptr) {
      EXPECT_EQ(volume().Describe(), c.remains);
    }
    // Reports never reach standard output, whose messages stay as they were.
    EXPECT_EQ(r.out.find("zorv"), std::string::npos);
  }
}

TEST_F(ExitStatusTest, DriveIsNamedBeforeItsQuestion) {
  Build("C:\\F\nC:\\T\\\nD:\\G\n");
  volume().AnswerKeys("yy");
  RunResult r = RunZorv({"zorv", "/m", "C:\\T", "c:\\", "D:"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().CallTexts({Service::kReportDrive, Service::kReadKeyEcho}),
            (Strings{"ReportDrive C:", "ReadKeyEcho", "ReportDrive D:", "ReadKeyEcho"}));
  EXPECT_EQ(volume().Describe(), "C:\\\nD:\\\n");
}

}  // namespace
