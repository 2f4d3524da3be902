// The character rule on a lead-byte character set, as DOS and the in-memory
// volume feed it: a second byte is never a separator, a letter to raise or
// fold, nor a letter that makes a name lower case.
#include <string.h>

#include <string>

#include "tests/unit/volume_test_base.h"
#include "walker/characters.h"

namespace {

class CharactersTest : public VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    volume().UseShiftJisLeadBytes();
  }
};

std::string Raised(const char* text) {
  std::string copy(text);
  RaiseAsciiLetters(&copy[0]);
  return copy;
}

TEST_F(CharactersTest, OnlyWholeAsciiLettersAreRaised) {
  EXPECT_EQ(Raised("c:\\\x83\x63x"), "C:\\\x83\x63X");                        // ツx: 63h stays
  EXPECT_EQ(Raised("\x83\x65\x83\x58\x83\x67"), "\x83\x65\x83\x58\x83\x67");  // テスト
  EXPECT_EQ(Raised("ab\x83"), "AB\x83");  // a lead byte at the end
  EXPECT_EQ(Raised("\xb6x"), "\xb6X");    // half-width カ is one byte
  volume().Reset();
  EXPECT_EQ(Raised("\x83\x63x"), "\x83\x43X");  // without lead bytes every byte is one
}

TEST_F(CharactersTest, HowATextEnds) {
  struct Case {
    const char* text;
    unsigned end;
  } cases[] = {
      {"C:\\", kEndsInBackslash},
      {"C:\\T\\", kEndsInBackslash},
      {"C:\\\x95\x5C", 0},  // 表: its 5Ch is no backslash
      {"C:\\A\x83", kEndsInPartialChar},
      {"C:\\A\x83\x5C\\", kEndsInBackslash},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(EndAfter(0, c.text, 0), c.end) << c.text;
  // Scanning on from a boundary gives what a scan from the start gives, and
  // a text that ended inside a character is scanned again from its start.
  EXPECT_EQ(EndAfter(0, "C:\\T\\\x95\x5C", 4), 0u);
  EXPECT_EQ(EndAfter(kEndsInPartialChar, "C:\\A\x83\\", 5), 0u);
  EXPECT_EQ(EndAfter(0, "C:\\A\x83\\", 5), kEndsInBackslash);
}

TEST_F(CharactersTest, WhichNamesJoinAsOneName) {
  struct Case {
    const char* name;
    int joins;
  } cases[] = {
      {"A", 1},
      {"\x95\x5C", 1},
      {"A\x95\x5C"
       "B",
       1},
      {"A\\B", 0},   // a backslash of its own
      {"A\x83", 0},  // the joining backslash would be its second byte
      {"\x83\x5C\x83", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinsAsOneName(c.name), c.joins) << c.name;
  EXPECT_EQ(PairsWithBackslash("C:\\A\x83/B", 5), 1);
  EXPECT_EQ(PairsWithBackslash("C:\\A\x83\x5C/B", 6), 0);
}

TEST_F(CharactersTest, TypedNamesEndingInsideACharacterReadTwoWays) {
  EXPECT_EQ(ReadsOneWay("c:\\\x83\x63x"), 1);
  EXPECT_EQ(ReadsOneWay("c:\\\x95\x5C"), 1);
  EXPECT_EQ(ReadsOneWay("c:\\a\x83"), 0);
}

TEST_F(CharactersTest, CaseFoldsOnlyWholeAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    int equal;
  } cases[] = {
      {"\x83\x63X", "\x83\x63x", 1},  // ツX and ツx: twins
      {"\x83\x63X", "\x83\x43X", 0},  // ツX is not イX
      {"\x83\x43", "\x83\x63", 0},   {"ABC", "abc", 1}, {"AB", "ABC", 0}, {"ABC", "AB", 0},
      {"\x83\x63", "\x83", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " " << c.a;
  }
  EXPECT_EQ(AsciiLetterCases("\x83\x63X"), kHasUpperCase);  // 63h is no lower-case letter
  EXPECT_EQ(AsciiLetterCases("\x83\x63"), 0u);
  EXPECT_EQ(AsciiLetterCases("aB"), kHasLowerCase | kHasUpperCase);
}

}  // namespace
