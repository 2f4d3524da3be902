// The command line: options, the directory list, the usage screen, the
// message for a bad directory list and the exit status.
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;

// A directory with a subdirectory and a read-only file: each option leaves
// a different part of it.
const char* const kTree =
    "C:\\A\\S\\F\n"
    "C:\\A\\R R\n"
    "C:\\B\\G\n";

const char* const kUsageUtf8[] = {
    nullptr,  // the banner, checked on its own
    "\n  このプログラムは指定のサブディレクトリ下を全て削除します",
    "\n(使用方法)",
    "\n  zorv [/m] [/s] [/r] ﾃﾞｨﾚｸﾄﾘ...",
    "\n    ディレクトリ",
    "\n      削除対象のディレクトリ",
    "\n",
    "\n    /m  無条件削除",
    "\n      　省略時は ﾉｰﾏﾙｱﾄﾘﾋﾞｭｰﾄ 以外の ﾌｧｲﾙ を見つけた時に以下の",
    "\n      問い合わせをします",
    "\n      　Y:削除する N:削除しない M:無条件削除 C:処理中断",
    "\n",
    "\n    /s サブディレクトリ構造を残す",
    "\n      　省略時はサブディレクトリ構造も削除します",
    "\n",
    "\n    /r 指定したディレクトリを残す",
    "\n      　省略時は指定したディレクトリそのものも削除します",
    "\n(例)",
    "\n    zorv /m /r c:\\tmp d:\\test",
    "\n      　c:\\tmp d:\\test ディレクトリ下を無条件に削除しますが、",
    "\n      c:\\tmp d:\\test そのものは残します",
    "\n",
    nullptr,  // the contact, checked on its own
};

const char* const kDriveNameInvalid = "\n\aドライブ名の指定が不正です";
const char* const kFileNameInvalid = "\n\aファイル名の指定が不正です";

class CommandLineTest : public VolumeTest {
 protected:
  // Starts a case on a fresh volume holding kTree, under the host's option
  // rule (`hostRule`) or DOS's; returns its label, "host: /m C:\A".
  std::string StartRuleCase(bool hostRule, const std::vector<std::string>& args) {
    std::string label = hostRule ? "host:" : "dos:";
    for (const std::string& arg : args) label += " " + arg;
    volume().Reset();
    Build(kTree);
    if (hostRule) volume().RefuseLongOptionWords();
    return label;
  }
  // Runs zorv with `args` after the program name.
  RunResult RunArgs(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"zorv"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunZorv(argv);
  }
};

TEST_F(CommandLineTest, UsageScreenIsTwentyThreeWritesToStderr) {
  RunResult r = RunZorv({"zorv"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  std::vector<std::string> writes;
  for (const memvol::ServiceCall& call : volume().Calls()) {
    if (call.service == memvol::Service::kWriteText) {
      EXPECT_EQ(call.value, 2u) << call.path;
      writes.push_back(call.path);
    }
  }
  ASSERT_EQ(writes.size(), 23u);
  std::string joined;
  for (size_t i = 0; i < writes.size(); ++i) {
    joined += writes[i];
    if (kUsageUtf8[i] != nullptr) {
      EXPECT_EQ(Utf8FromCp932(writes[i]), kUsageUtf8[i]) << i + 1;
    }
  }
  EXPECT_EQ(r.err, joined);
  // The banner names the program and its version; the contact line is
  // indented by thirty-three blanks.
  EXPECT_EQ(writes[0].rfind("zorv 1.0", 0), 0u) << writes[0];
  EXPECT_EQ(writes[22].rfind("\n" + std::string(33, ' '), 0), 0u);
  EXPECT_GT(writes[22].size(), 34u);
  EXPECT_NE(writes[22][34], ' ');
}

TEST_F(CommandLineTest, UsageBytesThatMatterThemselves) {
  std::string err = RunZorv({"zorv"}).err;
  // Half-width katakana are single bytes: ﾃﾞｨﾚｸﾄﾘ.
  EXPECT_NE(err.find("\n  zorv [/m] [/s] [/r] \xC3\xDE\xA8\xDA\xB8\xC4\xD8..."), std::string::npos);
  // The ideographic space is 81h 40h, and c:\tmp has one backslash.
  EXPECT_NE(err.find("\n      \x81\x40"
                     "c:\\tmp d:\\test "),
            std::string::npos);
}

struct OptionCase {
  std::vector<std::string> args;
  const char* answers;  // keys typed when a question waits
  const char* tree;     // what remains
  int status;
  bool exited;
  const char* outUtf8;  // standard output; nullptr for the usage screen
};

const char* const kUnchanged =
    "C:\\\nC:\\A\\\nC:\\A\\S\\\nC:\\A\\S\\F\nC:\\A\\R R\nC:\\B\\\nC:\\B\\G\n";

TEST_F(CommandLineTest, OptionsAndDirectoryArguments) {
  const OptionCase cases[] = {
      {{"/m", "C:\\A"}, "", "C:\\\nC:\\B\\\nC:\\B\\G\n", 0, false, ""},
      {{"C:\\A", "/M"}, "", "C:\\\nC:\\B\\\nC:\\B\\G\n", 0, false, ""},
      {{"/mq", "c:\\a"}, "", "C:\\\nC:\\B\\\nC:\\B\\G\n", 0, false, ""},
      {{"/m", "/m", "c:\\a\\"}, "", "C:\\\nC:\\B\\\nC:\\B\\G\n", 0, false, ""},
      {{"/r", "/m", "C:\\A"}, "", "C:\\\nC:\\A\\\nC:\\B\\\nC:\\B\\G\n", 0, false, ""},
      {{"/s", "/r", "/m", "C:\\A"},
       "",
       "C:\\\nC:\\A\\\nC:\\A\\S\\\nC:\\B\\\nC:\\B\\G\n",
       0,
       false,
       ""},
      {{"/S", "/R", "/M", "c:\\a"},
       "",
       "C:\\\nC:\\A\\\nC:\\A\\S\\\nC:\\B\\\nC:\\B\\G\n",
       0,
       false,
       ""},
      // /s keeps the subdirectory, so the listed directory cannot go: it
      // stays only by the user's choice.
      {{"/s", "/m", "C:\\A"}, "", "C:\\\nC:\\A\\\nC:\\A\\S\\\nC:\\B\\\nC:\\B\\G\n", 0, false, ""},
      // Without /m the read-only file is asked about; n keeps it.
      {{"C:\\A"},
       "n",
       "C:\\\nC:\\A\\\nC:\\A\\R R\nC:\\B\\\nC:\\B\\G\n",
       0,
       false,
       "\n\aC:\\A\\R は ReadOnly 属性ですが削除しますか(Y/N/M/C)n 削除しませんでした"},
      {{"/m", "C:\\A,C:\\B"}, "", "C:\\\n", 0, false, ""},
      {{"/m", "C:\\A;c:\\b"}, "", "C:\\\n", 0, false, ""},
      {{"/m", "C:\\A C:\\B"}, "", "C:\\\n", 0, false, ""},
      {{"/x", "C:\\A"}, "", kUnchanged, 0, true, nullptr},
      {{"/m", "C:\\A", "/x"}, "", kUnchanged, 0, true, nullptr},
      {{"/", "C:\\A"}, "", kUnchanged, 0, true, nullptr},
      {{"/m"}, "", kUnchanged, 1, false, kDriveNameInvalid},
      {{"tmp"}, "", kUnchanged, 1, false, kDriveNameInvalid},
      {{"\\tmp"}, "", kUnchanged, 1, false, kDriveNameInvalid},
      {{"-m", "C:\\A"}, "", kUnchanged, 1, false, kDriveNameInvalid},
      // A bad token after a good one: nothing at all is deleted.
      {{"/m", "C:\\A", "B"}, "", kUnchanged, 1, false, kDriveNameInvalid},
      // A wildcard could let the search pick a directory never named.
      {{"/m", "C:\\*"}, "", kUnchanged, 1, false, kFileNameInvalid},
      {{"/m", "C:\\A", "C:\\B?"}, "", kUnchanged, 1, false, kFileNameInvalid},
      {{"/m", "C:\\*.*"}, "", kUnchanged, 1, false, kFileNameInvalid},
      {{"/m", "c:\\a\\s*"}, "", kUnchanged, 1, false, kFileNameInvalid},
      {{"/m", "C:?"}, "", kUnchanged, 1, false, kFileNameInvalid},
      {{"/m", "*"}, "", kUnchanged, 1, false, kFileNameInvalid},
      {{","}, "", kUnchanged, 0, false, ""},
      {{"/m", ";,"}, "", kUnchanged, 0, false, ""},
  };
  for (const OptionCase& c : cases) {
    std::string label;
    for (const std::string& arg : c.args) label += arg + " ";
    SCOPED_TRACE(label);
    volume().Reset();
    Build(kTree);
    volume().AnswerKeys(c.answers);
    std::vector<std::string> args{"zorv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunZorv(args);
    EXPECT_EQ(volume().Describe(), c.tree);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.exited, c.exited);
    if (c.outUtf8 == nullptr) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, RunZorv({"zorv"}).err);
    } else {
      EXPECT_EQ(Utf8FromCp932(r.out), c.outUtf8);
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(volume().KeyReadsPastScript(), 0);
  }
}

// Option words longer than "/" and one character, under each platform's
// rule: DOS reads only the second character, the host refuses the word
// (a path such as /mnt/backup is no /m) with the usage screen and status 1.
TEST_F(CommandLineTest, LongOptionWordsByPlatformRule) {
  struct Case {
    std::vector<std::string> args;
    bool hostRule;
    const char* tree;  // what remains
    int status;
    bool usage;
  };
  const char* const kAGone = "C:\\\nC:\\B\\\nC:\\B\\G\n";
  const Case cases[] = {
      {{"/mq", "C:\\A"}, false, kAGone, 0, false},
      {{"/mnt/backup", "C:\\A"}, false, kAGone, 0, false},
      {{"/rm", "/m", "C:\\A"}, false, "C:\\\nC:\\A\\\nC:\\B\\\nC:\\B\\G\n", 0, false},
      {{"/x", "C:\\A"}, false, kUnchanged, 0, true},
      {{"/mq", "C:\\A"}, true, kUnchanged, 1, true},
      {{"/mnt/backup", "C:\\A"}, true, kUnchanged, 1, true},
      {{"/mnt", "C:\\A"}, true, kUnchanged, 1, true},
      {{"/srv", "C:\\A"}, true, kUnchanged, 1, true},
      {{"/root", "C:\\A"}, true, kUnchanged, 1, true},
      {{"/m", "C:\\A", "/mnt"}, true, kUnchanged, 1, true},
      {{"//", "C:\\A"}, true, kUnchanged, 1, true},
      {{"/x", "C:\\A"}, true, kUnchanged, 1, true},
      {{"/", "C:\\A"}, true, kUnchanged, 1, true},
      {{"/m", "C:\\A"}, true, kAGone, 0, false},
      {{"/M", "/r", "/s", "C:\\A"},
       true,
       "C:\\\nC:\\A\\\nC:\\A\\S\\\nC:\\B\\\nC:\\B\\G\n",
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StartRuleCase(c.hostRule, c.args));
    RunResult r = RunArgs(c.args);
    EXPECT_EQ(volume().Describe(), c.tree);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.exited, c.usage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.usage ? RunZorv({"zorv"}).err : "");
  }
}

// --help and --version under each platform's rule: DOS takes them as
// directories (without a drive, so the list is refused), the host shows the
// usage screen or the version on standard output, wherever they stand, and
// deletes nothing.
TEST_F(CommandLineTest, HelpAndVersionByPlatformRule) {
  struct Case {
    std::vector<std::string> args;
    bool hostRule;
    int status;
    const char* shown;  // "usage", "version" or standard output itself
  };
  const Case cases[] = {
      {{"--help"}, false, 1, kDriveNameInvalid},
      {{"--version"}, false, 1, kDriveNameInvalid},
      {{"/m", "C:\\A", "--help"}, false, 1, kDriveNameInvalid},
      {{"--help"}, true, 0, "usage"},
      {{"/m", "C:\\A", "--help"}, true, 0, "usage"},
      {{"--help", "--version"}, true, 0, "usage"},
      {{"--version"}, true, 0, "version"},
      {{"C:\\A", "--version", "--help"}, true, 0, "version"},
      {{"--helpx", "C:\\A"}, true, 1, kDriveNameInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StartRuleCase(c.hostRule, c.args));
    std::string usage = RunZorv({"zorv"}).err;
    RunResult r = RunArgs(c.args);
    EXPECT_EQ(volume().Describe(), kUnchanged);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    if (strcmp(c.shown, "usage") == 0) {
      EXPECT_EQ(r.out, usage);
    } else if (strcmp(c.shown, "version") == 0) {
      EXPECT_EQ(Utf8FromCp932(r.out),
                "zorv 1.0\nMIT License  Copyright (c) 2026 the zorv authors\n");
    } else {
      EXPECT_EQ(Utf8FromCp932(r.out), c.shown);
    }
  }
}

// Directory words under each platform's rule: DOS joins them with ";" and
// splits the list again at ";, ", the host takes each word as one
// directory whatever it holds and refuses an empty word like one without
// a drive, naming the first such word for its hint.
TEST_F(CommandLineTest, DirectoryWordsByPlatformRule) {
  struct Case {
    std::vector<std::string> args;
    bool oneDirectoryPerWord;
    const char* tree;  // what remains
    int status;
    const char* outUtf8;
    const char* hinted;  // the word ReportNoDrive was given, or nullptr
  };
  const char* const kBothGone = "C:\\\n";
  const char* const kAGone = "C:\\\nC:\\B\\\nC:\\B\\G\n";
  const Case cases[] = {
      {{"/m", "C:\\A,C:\\B"}, false, kBothGone, 0, "", nullptr},
      {{"/m", "C:\\A;C:\\B"}, false, kBothGone, 0, "", nullptr},
      {{"/m", "C:\\A C:\\B"}, false, kBothGone, 0, "", nullptr},
      {{"/m", ","}, false, kUnchanged, 0, "", nullptr},
      {{"/m", "C:\\A", ";"}, false, kAGone, 0, "", nullptr},
      // One word, one directory: none of these is there.
      {{"/m", "C:\\A,C:\\B"}, true, kUnchanged, 1, "", nullptr},
      {{"/m", "C:\\A;C:\\B"}, true, kUnchanged, 1, "", nullptr},
      {{"/m", "C:\\A", "C:\\B;\x01"}, true, kAGone, 1, "", nullptr},
      {{"/m", "C:\\A", "C:\\B"}, true, kBothGone, 0, "", nullptr},
      {{"/m", ","}, true, kUnchanged, 1, kDriveNameInvalid, ","},
      {{"/m", "C:\\A", ";"}, true, kUnchanged, 1, kDriveNameInvalid, ";"},
      {{"/m", "C:\\A", ""}, true, kUnchanged, 1, kDriveNameInvalid, ""},
      {{"/m", "", "C:\\A"}, true, kUnchanged, 1, kDriveNameInvalid, ""},
      {{"/m", "C:\\A", " "}, true, kUnchanged, 1, kDriveNameInvalid, " "},
      {{"/m", "C:\\A", "-rf", "tmp"}, true, kUnchanged, 1, kDriveNameInvalid, "-rf"},
      {{"/m", "C:\\A", "C:\\B", "tmp"}, true, kUnchanged, 1, kDriveNameInvalid, "tmp"},
  };
  for (const Case& c : cases) {
    std::string label = c.oneDirectoryPerWord ? "word:" : "list:";
    for (const std::string& arg : c.args) label += " [" + arg + "]";
    SCOPED_TRACE(label);
    volume().Reset();
    Build(kTree);
    if (c.oneDirectoryPerWord) volume().TakeOneDirectoryPerWord();
    RunResult r = RunArgs(c.args);
    EXPECT_EQ(volume().Describe(), c.tree);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(Utf8FromCp932(r.out), c.outUtf8);
    std::vector<std::string> hints = volume().CallTexts({memvol::Service::kReportNoDrive});
    if (c.hinted == nullptr) {
      EXPECT_TRUE(hints.empty());
    } else {
      std::string hint = "ReportNoDrive";
      if (c.hinted[0] != '\0') hint += std::string(" ") + c.hinted;
      EXPECT_EQ(hints, std::vector<std::string>{hint});
    }
  }
}

// A directory that ends in a lone lead byte would take the backslash the
// walk joins to it as its second byte; with lead bytes such a list is
// refused like a wildcard, without them the byte is a character of its own.
TEST_F(CommandLineTest, DirectoryEndingInALoneLeadByteIsRefused) {
  struct Case {
    std::vector<std::string> args;
    bool leadBytes;
    bool refused;
  };
  const Case cases[] = {
      {{"/m", "C:\\A\x83"}, true, true},       {{"/m", "C:\\A", "c:\\b\x83"}, true, true},
      {{"/m", "C:\\A\x83;C:\\B"}, true, true}, {{"/m", "C:\x83"}, true, true},
      {{"/m", "C:\\A\x83\x83"}, true, false},  // one character
      {{"/m", "C:\\A\x83\\"}, true, false},    // 83h 5Ch is one character too
      {{"/m", "C:\\A\x83"}, false, false},
  };
  for (const Case& c : cases) {
    std::string label = c.leadBytes ? "lead bytes:" : "none:";
    for (const std::string& arg : c.args) label += " " + arg;
    SCOPED_TRACE(label);
    volume().Reset();
    Build(kTree);
    if (c.leadBytes) volume().UseShiftJisLeadBytes();
    std::vector<std::string> args{"zorv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunZorv(args);
    EXPECT_EQ(volume().Describe(), kUnchanged);  // no such directory either way
    EXPECT_EQ(r.status, 1);
    if (c.refused) {
      EXPECT_EQ(Utf8FromCp932(r.out), kFileNameInvalid);
      EXPECT_EQ(volume().CallTexts({memvol::Service::kFindFirst}), std::vector<std::string>{});
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
}

// DOS cuts each component to eight bytes, a dot and three: a longer one
// would name the entry its cut form names, so the whole list is refused.
TEST_F(CommandLineTest, ComponentsLongerThanEightDotThreeAreRefused) {
  const char* const kCutTree = "C:\\SUBDIRXY\\F\nC:\\OLD.BAK\\G\nC:\\A.B\\H\nC:\\T\\SUBDIRXY\\I\n";
  struct Case {
    std::string dir;
    bool refused;
  };
  const std::string kTsu = "\x83\x63";  // ツ, two bytes
  const Case cases[] = {
      {"C:\\SUBDIRXYZ", true},
      {"C:\\OLD.BAKUP", true},
      {"C:\\A.B.C", true},
      {"C:\\T\\SUBDIRXYZ", true},
      {"C:/T/SUBDIRXYZ", true},
      {"C:\\SUBDIRXYZ\\..", true},
      {"C:\\" + kTsu + kTsu + kTsu + kTsu + "X", true},  // nine bytes
      {"C:\\SUBDIRXY", false},
      {"C:\\OLD.BAK", false},
      {"C:\\T\\..\\SUBDIRXY", false},
      {"C:\\SUBDIRXY.", false},
      {"C:\\" + kTsu + kTsu + kTsu + kTsu, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    volume().Reset();
    volume().UseShiftJisLeadBytes();
    Build(kCutTree);
    const std::string before = volume().Describe();
    RunResult r = RunZorv({"zorv", "/m", "/r", c.dir});
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(Utf8FromCp932(r.out), kFileNameInvalid);
      EXPECT_EQ(volume().Describe(), before);
    } else {
      EXPECT_EQ(r.out.find(Cp932FromUtf8(kFileNameInvalid)), std::string::npos);
    }
  }
}

TEST_F(CommandLineTest, DriveNameMessageBytes) {
  RunResult r = RunZorv({"zorv", "/m"});
  EXPECT_EQ(r.out, Cp932FromUtf8(kDriveNameInvalid));
  EXPECT_EQ(r.out.substr(0, 2), "\n\a");
}

TEST_F(CommandLineTest, RefusedListDeletesNothingAndAsksNothing) {
  Build("C:\\F\n");
  RunResult r = RunZorv({"zorv", "C:", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Utf8FromCp932(r.out), kDriveNameInvalid);
  EXPECT_EQ(volume().CallTexts({memvol::Service::kReadKeyEcho, memvol::Service::kFindFirst}),
            std::vector<std::string>{});
}

// Every directory argument counts, however many there are.
TEST_F(CommandLineTest, EveryDirectoryArgumentCounts) {
  std::string tree;
  std::vector<std::string> args{"zorv", "/m"};
  for (int i = 0; i < 25; ++i) {
    tree += "C:\\D" + std::to_string(i) + "\\F\n";
    args.push_back("C:\\D" + std::to_string(i));
  }
  Build(tree + "C:\\KEEP\n");
  RunResult r = RunZorv(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\KEEP\n");

  // A bad 25th token refuses the whole list.
  volume().Reset();
  Build(tree);
  const std::string before = volume().Describe();
  args.back() = "D24";
  r = RunZorv(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Utf8FromCp932(r.out), kDriveNameInvalid);
  EXPECT_EQ(volume().Describe(), before);
  EXPECT_EQ(Changes(), std::vector<std::string>{});
}

// The drive question's bookkeeping holds every listed directory: a root
// listed far down the list is asked about, emptied, and never removed.
TEST_F(CommandLineTest, DriveRootFarDownTheList) {
  std::string tree;
  std::vector<std::string> args{"zorv", "/m"};
  for (int i = 0; i < 40; ++i) {
    tree += "C:\\D" + std::to_string(i) + "\\F\n";
    args.push_back("C:\\D" + std::to_string(i));
  }
  args.push_back("D:");
  Build(tree + "D:\\G\n");
  volume().AnswerKey("y");
  RunResult r = RunZorv(args);
  EXPECT_EQ(Utf8FromCp932(r.out), "\n\aドライブ D: のすべてのファイルを削除していいですか(Y/N)y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\nD:\\\n");
  for (const std::string& change : Changes()) EXPECT_NE(change, "RemoveDirectory D:");
}

// A list far longer than 99 bytes is used whole: a cut
// could name another directory that exists, here any shorter run of L.
TEST_F(CommandLineTest, LongDirectoryListIsNeverTruncated) {
  // Seven 8.3 components: a path DOS holds, longer than any list cut short.
  std::string longPath;
  for (int i = 0; i < 7; ++i) longPath += (i ? "\\" : "") + std::string(8, 'L');
  // Every directory the path's cut forms would name, each holding a file.
  std::string kept;
  for (size_t length = 1; length < longPath.size(); ++length) {
    if (longPath[length - 1] == '\\') continue;
    kept += "C:\\" + longPath.substr(0, length) + "\\KEEP\n";
  }
  Build(kept);
  const std::string keptDescribed = volume().Describe();
  volume().Reset();
  Build(kept + "C:\\" + longPath + "\\F\n");
  std::vector<std::string> args{"zorv", "/m"};
  for (int i = 0; i < 5; ++i) args.push_back("C:\\NOTHING" + std::to_string(i));
  args.push_back("C:\\" + longPath);
  ASSERT_GT(args.back().size() + 5 * 12, 99u);
  // Each missing directory ends the run, so list the long one first too.
  args.insert(args.begin() + 2, args.back());
  RunResult r = RunZorv(args);
  EXPECT_EQ(r.status, 1);  // C:\NOTHING0 cannot be removed
  EXPECT_EQ(volume().Describe(), keptDescribed);
}

}  // namespace
