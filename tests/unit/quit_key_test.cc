// The quit key and keys typed while the walk runs.
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;
using Strings = std::vector<std::string>;

const char* const kTree = "C:\\A\\F1\nC:\\A\\F2\nC:\\A\\F3\n";

class QuitKeyTest : public VolumeTest {
 protected:
  // Returns the last key read and fetch of the log, "ReadKey" or "Find".
  static std::string LastReadOrFetch() {
    std::string last;
    for (const memvol::ServiceCall& call : memvol::Volume().Calls()) {
      if (call.service == Service::kReadKey) last = "ReadKey";
      if (call.service == Service::kFindFirst || call.service == Service::kFindNext) {
        last = "Find";
      }
    }
    return last;
  }
};

// Four keys go to the polls before ".", "..", F1 and F2; the fifth, at the
// poll before F3, decides.
TEST_F(QuitKeyTest, QuitKeyEndsTheRunBeforeTheNextFetch) {
  struct Case {
    std::string keys;
    bool quits;
  } cases[] = {
      {"abcdQ", true},
      {"abcdq", true},
      {std::string("abc\0Q", 5), true},
      {std::string("abc\0q", 5), true},
      {"abcdx", false},
      {std::string("abc\0P", 5), false},
      {std::string("abc\0\x51", 5), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    for (const char* option : {"/m", "/r"}) {
      SCOPED_TRACE(option);
      volume().Reset();
      Build(kTree);
      volume().TypeKeys(c.keys);
      RunResult r = RunZorv({"zorv", option, "C:\\A"});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(volume().KeysLeft(), 0u);
      if (c.quits) {
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(Utf8FromCp932(r.out), kAbortedUtf8);
        EXPECT_EQ(LastReadOrFetch(), "ReadKey");
        EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F3\n");
      } else {
        EXPECT_FALSE(r.exited);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(volume().Exists("C:\\A\\F3"));
      }
    }
  }
}

TEST_F(QuitKeyTest, AbortNoticeBytes) {
  Build(kTree);
  volume().TypeKeys("Q");
  RunResult r = RunZorv({"zorv", "C:\\A"});
  EXPECT_EQ(r.out, Cp932FromUtf8(kAbortedUtf8));
  EXPECT_EQ(r.out.substr(0, 1), "\n");
  EXPECT_EQ(volume().CallTexts({Service::kFindFirst}), Strings{});
}

// No waiting key is dropped before a question: the fourth key typed ahead
// is still waiting when F is asked about, and answers it.
TEST_F(QuitKeyTest, KeysTypedAheadGoOnePerFetchThenAnswer) {
  Build("C:\\A\\F R\nC:\\A\\G\n");
  volume().TypeKeys("abcy");
  RunResult r = RunZorv({"zorv", "C:\\A"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\n");
  EXPECT_EQ(volume().CallTexts({Service::kReadKey, Service::kReadKeyEcho, Service::kDeleteFile}),
            (Strings{"ReadKey", "ReadKey", "ReadKey", "ReadKeyEcho", "DeleteFile C:\\A\\F",
                     "DeleteFile C:\\A\\G"}));
}

// An extended key at a question answers with its 0 (not deleted); its
// second code then reaches the walk's next poll, and Q's ends the run.
TEST_F(QuitKeyTest, ExtendedKeyAtAQuestionLeavesItsCodeForThePoll) {
  Build("C:\\A\\F R\nC:\\A\\G\n");
  volume().AnswerKey(std::string("\0Q", 2));
  RunResult r = RunZorv({"zorv", "C:\\A"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  std::string out = Utf8FromCp932(r.out);
  const std::string tail = std::string(1, '\0') + " 削除しませんでした" + kAbortedUtf8;
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\A\\G\n");
}

}  // namespace
