// Shift-JIS names: a second byte is never a letter to raise nor a
// backslash to strip, or zorv would name a directory the user did not.
#include "tests/support/recording_walker.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RecordingWalker;
using memvol::RunResult;
using memvol::RunZorv;
using Strings = std::vector<std::string>;

const char* const kTsu = "\x83\x63";  // ツ; raising 63h would give イ
const char* const kI = "\x83\x43";    // イ
const char* const kHyo = "\x95\x5C";  // 表, whose second byte is 5Ch

class DoubleByteTest : public VolumeTest {};

TEST_F(DoubleByteTest, ListParsingSkipsSecondBytes) {
  struct Case {
    bool leadBytes;
    std::string token;
    std::string stored;
  } cases[] = {
      {true, std::string("c:\\") + kTsu, std::string("C:\\") + kTsu},
      {true, std::string("c:\\") + kTsu + "a", std::string("C:\\") + kTsu + "A"},
      {true, std::string("C:\\") + kHyo, std::string("C:\\") + kHyo},
      {true, std::string("C:\\") + kHyo + "\\", std::string("C:\\") + kHyo},
      {true, std::string("C:\\a\x83"), std::string("C:\\A\x83")},  // a lone lead byte at the end
      // Without lead bytes every byte is a character of its own.
      {false, std::string("c:\\") + kTsu, std::string("C:\\") + kI},
      {false, std::string("C:\\") + kHyo, "C:\\\x95"},
  };
  for (const Case& c : cases) {
    volume().Reset();
    if (c.leadBytes) volume().UseShiftJisLeadBytes();
    RecordingWalker walker;
    EXPECT_EQ(walker.SetDirectories(c.token.c_str()), 1);
    EXPECT_EQ(walker.Directories(), Strings{c.stored}) << c.token;
  }
}

TEST_F(DoubleByteTest, NamingTsuLeavesI) {
  volume().UseShiftJisLeadBytes();
  Build(std::string("C:\\") + kI + "\\F\n");
  RunResult r = RunZorv({"zorv", "/m", std::string("C:\\") + kTsu});
  EXPECT_EQ(r.status, 1);  // C:\ツ does not exist
  EXPECT_EQ(volume().Describe(), std::string("C:\\\nC:\\") + kI + "\\\nC:\\" + kI + "\\F\n");

  Build(std::string("C:\\") + kTsu + "\\G\n");
  r = RunZorv({"zorv", "/m", std::string("c:\\") + kTsu});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), std::string("C:\\\nC:\\") + kI + "\\\nC:\\" + kI + "\\F\n");
}

TEST_F(DoubleByteTest, TrailingFiveCInsideACharacterStays) {
  volume().UseShiftJisLeadBytes();
  Build(std::string("C:\\") + kHyo + "\\F\nC:\\G\n");
  RunResult r = RunZorv({"zorv", "/m", std::string("C:\\") + kHyo});
  EXPECT_EQ(r.out, "");  // no drive question: the token is no root
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\G\n");
}

}  // namespace
