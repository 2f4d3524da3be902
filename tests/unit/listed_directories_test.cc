// The directories named on the command line: the whole-drive question and
// the removal of each listed directory.
#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;
using Strings = std::vector<std::string>;

// Returns the drive question for `drive` as UTF-8.
std::string DriveQuestion(const std::string& drive) {
  return "\n\aドライブ " + drive + " のすべてのファイルを削除していいですか(Y/N)";
}

class DriveGuardTest : public VolumeTest {
 protected:
  // Returns true when any call that can delete came before the last key
  // read with echo.
  bool DeletedBeforeLastQuestion() const {
    bool deleted = false;
    bool deletedBeforeQuestion = false;
    for (const memvol::ServiceCall& call : volume().Calls()) {
      if (call.service == Service::kDeleteFile || call.service == Service::kRemoveDirectory ||
          call.service == Service::kSetAttributes || call.service == Service::kFindFirst) {
        deleted = true;
      }
      if (call.service == Service::kReadKeyEcho && deleted) deletedBeforeQuestion = true;
    }
    return deletedBeforeQuestion;
  }
  memvol::MemoryVolume& volume() const { return memvol::Volume(); }
};

TEST_F(DriveGuardTest, AnswersToTheDriveQuestion) {
  struct Case {
    std::string key;
    bool proceeds;
  } cases[] = {{"y", true},
               {"Y", true},
               {"n", false},
               {"N", false},
               {"q", false},
               {"\r", false},
               {std::string(1, '\0'), false},
               {"\x83", false},
               {"M", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.key[0])));
    volume().Reset();
    Build("C:\\A\\F\nC:\\G\n");
    volume().AnswerKey(c.key);
    RunResult r = RunZorv({"zorv", "c:"});
    std::string question = Cp932FromUtf8(DriveQuestion("C:")) + c.key;
    EXPECT_EQ(r.status, 0);
    if (c.proceeds) {
      EXPECT_FALSE(r.exited);
      EXPECT_EQ(r.out, question);
      EXPECT_EQ(volume().Describe(), "C:\\\n");  // emptied; the root stays
    } else {
      EXPECT_TRUE(r.exited);
      EXPECT_EQ(r.out, question + Cp932FromUtf8(kAbortedUtf8));
      EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F\nC:\\G\n");
      EXPECT_EQ(Changes(), Strings{});
    }
  }
}

// The end of input answers no drive question: nobody chose, so nothing
// goes, no abort notice, status 1 and the cause on standard error.
TEST_F(DriveGuardTest, EndOfInputAnswersNoDriveQuestion) {
  struct Case {
    Strings args;
    std::string keys;
    std::string unanswered;
  } cases[] = {{{"zorv", "c:"}, "", "C:"}, {{"zorv", "/m", "c:\\", "d:\\"}, "y", "D:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    volume().Reset();
    Build("C:\\A\\F\nD:\\G\n");
    volume().AnswerKeys(c.keys);
    const std::string before = volume().Describe();
    RunResult r = RunZorv(c.args);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Utf8FromCp932(r.out).find(kAbortedUtf8), std::string::npos) << r.out;
    EXPECT_EQ(volume().Reports(),
              (std::vector<memvol::StayReport>{{kStayNoAnswer, c.unanswered, 0}}));
    EXPECT_EQ(volume().Describe(), before);
    EXPECT_EQ(Changes(), Strings{});
  }
}

TEST_F(DriveGuardTest, EveryQuestionComesBeforeAnyDeletion) {
  Build("C:\\F\nD:\\G\n");
  volume().AnswerKeys("yn");
  RunResult r = RunZorv({"zorv", "c:\\", "d:\\"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(Utf8FromCp932(r.out),
            DriveQuestion("C:") + "y" + DriveQuestion("D:") + "n" + kAbortedUtf8);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\F\nD:\\\nD:\\G\n");

  volume().Reset();
  Build("C:\\F\nD:\\G\n");
  volume().AnswerKeys("Yy");
  r = RunZorv({"zorv", "c:\\", "d:\\"});
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\nD:\\\n");
  EXPECT_FALSE(DeletedBeforeLastQuestion());
}

TEST_F(DriveGuardTest, OptionsNeverSkipTheQuestion) {
  for (const char* option : {"/m", "/s", "/r"}) {
    SCOPED_TRACE(option);
    volume().Reset();
    Build("C:\\F R\n");
    volume().AnswerKey("n");
    RunResult r = RunZorv({"zorv", option, "C:"});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(Utf8FromCp932(r.out), DriveQuestion("C:") + "n" + kAbortedUtf8);
    EXPECT_EQ(volume().Describe(), "C:\\\nC:\\F R\n");
  }
}

// Any spelling that resolves to a root is asked about and never removed; a
// name still ending in a backslash searches nothing and is not asked about.
TEST_F(DriveGuardTest, RootSpellings) {
  struct Case {
    const char* arg;
    const char* shown;  // the stored directory, as the question shows it
  } cases[] = {
      {"C:", "C:"},
      {"c:\\", "C:"},
      {"C:\\.", "C:\\."},
      {"C:.", "C:."},
      {"c:\\tmp\\..", "C:\\TMP\\.."},
      {"C:\\TMP\\.\\..\\", "C:\\TMP\\.\\.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    volume().Reset();
    Build("C:\\TMP\\F\nC:\\G\n");
    volume().AnswerKey("n");
    RunResult r = RunZorv({"zorv", "/m", "C:\\TMP", c.arg});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(Utf8FromCp932(r.out), DriveQuestion(c.shown) + "n" + kAbortedUtf8);
    EXPECT_EQ(Changes(), Strings{});

    volume().Reset();
    Build("C:\\TMP\\F\nC:\\G\n");
    volume().AnswerKey("y");
    r = RunZorv({"zorv", "/m", c.arg});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(volume().Describe(), "C:\\\n");
    for (const std::string& change : Changes()) {
      EXPECT_NE(change, "RemoveDirectory " + std::string(c.shown));
    }
  }
}

// What each listed directory is before anything goes is asked right after
// its root test, before the drive question of any later one: a host takes
// the root test's look for it.
TEST_F(DriveGuardTest, EachListedDirectoryIsLookedAtRightAfterItsRootTest) {
  Build("C:\\A\\F\nC:\\B\\G\n");
  volume().AddDrive('D');
  volume().AnswerKey("y");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A", "D:\\", "C:\\B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\nD:\\\n");
  Strings calls = volume().CallTexts(
      {Service::kIsDriveRoot, Service::kGetAttributes, Service::kReadKeyEcho, Service::kFindFirst});
  calls.resize(5);
  EXPECT_EQ(calls, (Strings{"IsDriveRoot C:\\A", "GetAttributes C:\\A", "ReadKeyEcho",
                            "IsDriveRoot C:\\B", "GetAttributes C:\\B"}));
}

TEST_F(DriveGuardTest, CurrentDirectorySpellingIsNoRoot) {
  Build("C:\\TMP\\F\nC:\\G\n");
  ASSERT_TRUE(volume().SetCurrentDirectory("C:\\TMP"));
  RunResult r = RunZorv({"zorv", "/m", "C:."});
  EXPECT_EQ(r.out, "");
  // C:\TMP is emptied; as the current directory it cannot be removed.
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\TMP\\\nC:\\G\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(DriveGuardTest, DoubledBackslashSearchesNothingAndEndsTheRun) {
  Build("C:\\F\nC:\\B\\G\n");
  RunResult r = RunZorv({"zorv", "/m", "C:\\\\", "C:\\B"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\F\nC:\\B\\\nC:\\B\\G\n");
  EXPECT_EQ(volume().CallTexts({Service::kReadKeyEcho, Service::kDeleteFile}), Strings{});
}

class TopRemovalTest : public VolumeTest {};

TEST_F(TopRemovalTest, ListedDirectoryGoesUnlessKept) {
  Build("C:\\A\\ H\nC:\\A\\F\n");
  RunResult r = RunZorv({"zorv", "C:\\A"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\n");
  EXPECT_EQ(Changes(),
            (Strings{"DeleteFile C:\\A\\F", "SetAttributes C:\\A 00", "RemoveDirectory C:\\A"}));

  volume().Reset();
  Build("C:\\A\\ H\nC:\\A\\F\n");
  r = RunZorv({"zorv", "/r", "C:\\A"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\ H\n");
}

TEST_F(TopRemovalTest, RootIsNeverRemoved) {
  Build("C:\\A\\F\n");
  volume().AnswerKey("y");
  RunResult r = RunZorv({"zorv", "/m", "C:"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\n");
  EXPECT_EQ(volume().CallTexts({Service::kRemoveDirectory, Service::kGetAttributes}),
            Strings{"RemoveDirectory C:\\A"});
}

// The run ends at the first listed directory that stays; later ones are
// neither walked nor removed.
TEST_F(TopRemovalTest, RunEndsAtTheFirstListedDirectoryThatStays) {
  struct Case {
    Strings args;
    const char* setup;  // a fault, or "" for none
    const char* outUtf8;
  } cases[] = {
      {{"/s", "C:\\A", "C:\\B"}, "", ""},
      {{"C:\\NONE", "C:\\B"}, "", ""},
      {{"C:\\A\\S\\F", "C:\\B"}, "", ""},  // a file
      {{"C:\\A", "C:\\B"}, "remove", ""},
      {{"C:\\A", "C:\\B"}, "query", ""},
      {{"C:\\A", "C:\\B"}, "attributes", "\n\aC:\\A の属性変更に失敗しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.setup);
    volume().Reset();
    Build("C:\\A\\ S\nC:\\A\\S\\F R\nC:\\B\\G\n");
    std::string setup = c.setup;
    if (setup == "remove") volume().FailOn(Service::kRemoveDirectory, "C:\\A");
    if (setup == "query") volume().FailOn(Service::kGetAttributes, "C:\\A");
    if (setup == "attributes") volume().FailOn(Service::kSetAttributes, "C:\\A");
    Strings args{"zorv", "/m"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunZorv(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(Utf8FromCp932(r.out), c.outUtf8);
    EXPECT_TRUE(volume().Exists("C:\\B\\G"));
    EXPECT_EQ(volume().CallTexts({Service::kFindFirst}).back().rfind("FindFirst C:\\B", 0),
              std::string::npos);
  }
}

TEST_F(TopRemovalTest, KeptSubdirectoriesAndKeptListedDirectoriesGoOn) {
  Build("C:\\A\\S\\F\nC:\\B\\G\n");
  RunResult r = RunZorv({"zorv", "/s", "/r", "C:\\A", "C:\\B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\S\\\nC:\\B\\\n");
}

TEST_F(TopRemovalTest, ListedFileKeepsItsAttributes) {
  Build("C:\\A.TXT RA\nC:\\B\\G\n");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A.TXT", "C:\\B"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A.TXT RA\nC:\\B\\\nC:\\B\\G\n");
  EXPECT_EQ(Changes(), (Strings{"SetAttributes C:\\A.TXT 00", "RemoveDirectory C:\\A.TXT",
                                "SetAttributes C:\\A.TXT 21"}));
}

TEST_F(TopRemovalTest, CurrentDirectoryStaysAndEndsTheRun) {
  Build("C:\\K\\F\nC:\\B\\G\n");
  ASSERT_TRUE(volume().SetCurrentDirectory("C:\\K"));
  RunResult r = RunZorv({"zorv", "/m", "C:\\K", "C:\\B"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\K\\\nC:\\B\\\nC:\\B\\G\n");
}

}  // namespace
