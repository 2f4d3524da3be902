// The question before a hidden, read-only or system file, and its answers.
#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;
using Strings = std::vector<std::string>;

const char* const kQuestionUtf8 = "属性ですが削除しますか(Y/N/M/C)";
const char* const kNotDeletedUtf8 = " 削除しませんでした";

class PromptTest : public VolumeTest {
 protected:
  int Questions() const {
    return static_cast<int>(memvol::Volume().CallTexts({Service::kReadKeyEcho}).size());
  }
};

TEST_F(PromptTest, QuestionNamesTheAttributesInOrder) {
  struct Case {
    const char* flags;
    const char* words;
  } cases[] = {
      {"H", "Hidden "},
      {"R", "ReadOnly "},
      {"S", "System "},
      {"RH", "Hidden ReadOnly "},
      {"HS", "Hidden System "},
      {"RS", "ReadOnly System "},
      {"RHS", "Hidden ReadOnly System "},
      {"RHSA", "Hidden ReadOnly System "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    volume().Reset();
    Build(std::string("C:\\A\\F ") + c.flags + "\n");
    volume().AnswerKey("n");
    RunResult r = RunZorv({"zorv", "/r", "C:\\A"});
    EXPECT_EQ(Utf8FromCp932(r.out),
              std::string("\n\aC:\\A\\F は ") + c.words + kQuestionUtf8 + "n" + kNotDeletedUtf8);
    EXPECT_TRUE(volume().Exists("C:\\A\\F"));
    EXPECT_EQ(Changes(), Strings{});
  }
}

TEST_F(PromptTest, Answers) {
  enum Outcome { kDeletes, kUnconditional, kKeeps, kEnds };
  struct Case {
    std::string key;
    Outcome outcome;
  } cases[] = {
      {"Y", kDeletes}, {"y", kDeletes},  {"M", kUnconditional}, {"m", kUnconditional},
      {"C", kEnds},    {"c", kEnds},     {"n", kKeeps},         {"N", kKeeps},
      {"Q", kKeeps},   {"q", kKeeps},    {"\r", kKeeps},        {std::string(1, '\0'), kKeeps},
      {" ", kKeeps},   {"\x1b", kKeeps}, {"\x81", kKeeps},      {"\xFE", kKeeps},
  };
  const std::string question = "\n\aC:\\A\\F は ReadOnly " + std::string(kQuestionUtf8);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.key[0])));
    volume().Reset();
    Build("C:\\A\\F R\nC:\\A\\G H\n");
    volume().AnswerKey(c.key);
    volume().AnswerKey("n");  // for G, when it is asked
    RunResult r = RunZorv({"zorv", "C:\\A"});
    std::string out = r.out;
    // The echoed answer is its own byte; the text around it is CP932.
    std::string echoed = Cp932FromUtf8(question) + c.key;
    ASSERT_EQ(out.substr(0, echoed.size()), echoed);
    std::string after = Utf8FromCp932(out.substr(echoed.size()));
    const std::string askG =
        "\n\aC:\\A\\G は Hidden " + std::string(kQuestionUtf8) + "n" + kNotDeletedUtf8;
    switch (c.outcome) {
      case kDeletes:
        EXPECT_EQ(after, askG);
        EXPECT_FALSE(volume().Exists("C:\\A\\F"));
        EXPECT_EQ(Questions(), 2);
        break;
      case kUnconditional:
        EXPECT_EQ(after, "");
        EXPECT_EQ(volume().Describe(), "C:\\\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(Questions(), 1);
        break;
      case kKeeps:
        EXPECT_EQ(after, kNotDeletedUtf8 + askG);
        EXPECT_EQ(volume().AttributesOf("C:\\A\\F"), kAttrReadOnly);
        EXPECT_EQ(Questions(), 2);
        break;
      case kEnds:
        EXPECT_EQ(after, "");
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\A\\G H\n");
        EXPECT_EQ(Changes(), Strings{});
        break;
    }
    if (c.outcome == kDeletes || c.outcome == kKeeps) {
      // G was declined, so C:\A stays, only by the user's choice.
      EXPECT_TRUE(volume().Exists("C:\\A\\G"));
      EXPECT_EQ(r.status, 0);
      EXPECT_FALSE(r.exited);
    }
  }
}

TEST_F(PromptTest, UnconditionalCarriesOverToLaterListedDirectories) {
  Build("C:\\A\\F S\nC:\\A\\F2 R\nD:\\B\\G RHS\n");
  volume().AnswerKey("m");
  RunResult r = RunZorv({"zorv", "C:\\A", "D:\\B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(volume().Describe(), "C:\\\nD:\\\n");
}

TEST_F(PromptTest, NormalAndArchiveFilesAreNeverAsked) {
  Build("C:\\A\\F A\nC:\\A\\G -\n");
  RunResult r = RunZorv({"zorv", "C:\\A"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Questions(), 0);
  EXPECT_EQ(volume().Describe(), "C:\\\n");
}

TEST_F(PromptTest, UnconditionalOptionNeverAsks) {
  Build("C:\\A\\F RHS\nC:\\A\\G H\n");
  RunResult r = RunZorv({"zorv", "/M", "C:\\A"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Questions(), 0);
  EXPECT_EQ(volume().Describe(), "C:\\\n");
}

// The platform may stop reporting the read-only bit only once no answer
// can depend on it: from the start under /m, from the answer M on, and
// never while questions are still asked.
TEST_F(PromptTest, TheReadOnlyBitIsLetGoOnlyOnceNothingIsAsked) {
  struct Case {
    std::vector<std::string> args;
    Strings answers;
    int told;       // how many notices; the first comes after
    int questions;  // this many questions
    int searches;   // and this many searches
  } cases[] = {
      {{"zorv", "/m", "C:\\A"}, {}, 1, 0, 0},
      {{"zorv", "/M", "/s", "C:\\A"}, {}, 1, 0, 0},
      {{"zorv", "C:\\A"}, {"m"}, 1, 1, 1},
      {{"zorv", "C:\\A"}, {"y", "y"}, 0, 0, 0},
      {{"zorv", "/r", "C:\\A"}, {"n", "n"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + std::to_string(c.answers.size()));
    volume().Reset();
    Build("C:\\A\\F R\nC:\\A\\G R\n");
    for (const std::string& key : c.answers) volume().AnswerKey(key);
    RunZorv(c.args);
    int told = 0, questions = 0, searches = 0;
    for (const memvol::ServiceCall& call : volume().Calls()) {
      if (call.service == Service::kReadOnlyDecidesNothing && told++ == 0) {
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(searches, c.searches);
      }
      questions += call.service == Service::kReadKeyEcho;
      searches += call.service == Service::kFindFirst;
    }
    EXPECT_EQ(told, c.told);
  }
}

// Where the platform then reports every file writable, what goes and what
// is said are those of a volume that kept the bit.
TEST_F(PromptTest, FilesFoundWithoutTheirReadOnlyBitGoAsBefore) {
  const char* tree = "C:\\A\\F R\nC:\\A\\G RHS\nC:\\A\\B\\H R\nC:\\A\\B\\I\n";
  for (const char* key : {"", "m"}) {
    SCOPED_TRACE(key);
    volume().Reset();
    Build(tree);
    volume().HideReadOnlyOnceTold();
    if (key[0] != '\0') volume().AnswerKey(key);
    RunResult r = RunZorv(key[0] == '\0' ? std::vector<std::string>{"zorv", "/m", "C:\\A"}
                                         : std::vector<std::string>{"zorv", "C:\\A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(volume().Describe(), "C:\\\n");
    EXPECT_EQ(Questions(), key[0] == '\0' ? 0 : 1);
    EXPECT_EQ(r.err, "");
  }
}

// A listed directory that keeps a declined file stays, and the run ends.
TEST_F(PromptTest, DeclinedFileKeepsItsListedDirectory) {
  Build("C:\\A\\F H\nC:\\B\\G\n");
  volume().AnswerKey("n");
  RunResult r = RunZorv({"zorv", "C:\\A", "C:\\B"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F H\nC:\\B\\\nC:\\B\\G\n");
}

TEST_F(PromptTest, PathBytesPassThroughUnconverted) {
  volume().UseShiftJisLeadBytes();
  Build("C:\\\x95\x5C\\\xB1\x83\x63 R\n");  // 表, then the half-width ｱ and ツ
  volume().AnswerKey("n");
  RunResult r = RunZorv({"zorv", "/r", "C:\\\x95\x5C"});
  const std::string start = "\n\aC:\\\x95\x5C\\\xB1\x83\x63 ";
  EXPECT_EQ(r.out.substr(0, start.size()), start);
  EXPECT_EQ(volume().CallTexts({Service::kWritePath}),
            Strings{"WritePath C:\\\x95\x5C\\\xB1\x83\x63"});
}

}  // namespace
