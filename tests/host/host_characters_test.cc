// The character rule on the host's feed, in whatever locale the process
// runs in (test_host_locales.py runs it in each): cases are kept by the
// locale's character set, and a set with no cases fails rather than passes.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "walker/characters.h"

namespace {

struct MeasureCase {
  const char* charset;
  std::string bytes;
  int measured;
};

// Each set's second bytes that look like ASCII, its partial characters,
// and bytes it calls no character.
const MeasureCase kMeasures[] = {
    {"SHIFT_JIS", "\x83\x63", 2},  // ツ, second byte 'c'
    {"SHIFT_JIS", "\x95\x5C", 2},  // 表, second byte '\'
    {"SHIFT_JIS", "\x83", kPartialChar},
    {"SHIFT_JIS", "\x83/", kInvalidChar},  // a "/" is never a second byte
    {"SHIFT_JIS", "\xB6x", 1},             // half-width カ
    {"BIG5", "\xB3\x5C", 2},               // 許
    {"BIG5", "\xA5\x69", 2},               // 可, second byte 'i'
    {"BIG5", "\xB3", kPartialChar},
    {"GBK", "\x81\x61", 2},
    {"GBK", "\x81\x41", 2},
    {"GBK", "\x81", kPartialChar},
    {"JOHAB", "\x88\x61", 2},  // 가, second byte 'a'
    {"JOHAB", "\x89\x5C", 2},  // 겦, second byte '\'
    {"UTF-8", "\xE3\x81\x82", 3},
    {"UTF-8", "\xE3\x81", kPartialChar},
    {"UTF-8", "\x83\x63", kInvalidChar},  // Shift-JIS bytes in a UTF-8 locale
    {"UTF-8", "\xE3\\", kInvalidChar},
    {"ANSI_X3.4-1968", "\x83\x63", 1},  // the C locale: every byte is one
    {"ANSI_X3.4-1968", "\x83", 1},
};

struct NameCase {
  const char* charset;
  std::string typed;
  std::string raised;  // after RaiseAsciiLetters
  int readsOneWay;
};

const NameCase kNames[] = {
    {"SHIFT_JIS", "c:/\x83\x63x", "C:/\x83\x63X", 1},
    {"SHIFT_JIS", "c:/\x83\x65\x83\x58\x83\x67", "C:/\x83\x65\x83\x58\x83\x67", 1},  // テスト
    {"SHIFT_JIS", "c:/a\x83", "C:/A\x83", 0},
    {"BIG5", "c:/\xB3\x5C\xA5\x69", "C:/\xB3\x5C\xA5\x69", 1},
    {"GBK", "c:/\x81\x61", "C:/\x81\x61", 1},
    {"JOHAB", "c:/\x88\x61x", "C:/\x88\x61X", 1},
    {"UTF-8", "c:/\xE3\x81\x82x", "C:/\xE3\x81\x82X", 1},
    {"UTF-8", "c:/\x83\x63x", "C:/\x83\x43X", 0},  // 83h begins nothing: 63h may be its
    {"UTF-8", "c:/\x83\\x", "C:/\x83\\X", 0},      // second byte elsewhere
    {"UTF-8", "c:/\x83.x", "C:/\x83.X", 1},
    {"UTF-8", "c:/a\xE3\x81", "C:/A\xE3\x81", 0},
    {"ANSI_X3.4-1968", "c:/\x83\x63x", "C:/\x83\x43X", 1},
};

std::string Charset() {
  MeasureChar("a");  // the feed takes the locale from the environment
  return nl_langinfo(CODESET);
}

TEST(HostCharactersTest, MeasuresByTheLocale) {
  std::string charset = Charset();
  int seen = 0;
  for (const MeasureCase& c : kMeasures) {
    if (charset != c.charset) continue;
    ++seen;
    EXPECT_EQ(MeasureChar(c.bytes.c_str()), c.measured) << charset << ": " << c.bytes;
  }
  EXPECT_GT(seen, 0) << "no cases for " << charset;
  EXPECT_EQ(CharacterSetRefused(), 0);
}

TEST(HostCharactersTest, TypedNamesByTheLocale) {
  std::string charset = Charset();
  int seen = 0;
  for (const NameCase& c : kNames) {
    if (charset != c.charset) continue;
    ++seen;
    std::string raised = c.typed;
    RaiseAsciiLetters(&raised[0]);
    EXPECT_EQ(raised, c.raised) << charset << ": " << c.typed;
    EXPECT_EQ(ReadsOneWay(c.typed.c_str()), c.readsOneWay) << charset << ": " << c.typed;
  }
  EXPECT_GT(seen, 0) << "no cases for " << charset;
}

// A second byte that looks like a letter never makes a twin: ツX and ツx
// are twins, ツX and イX (83h 43h) are not.
TEST(HostCharactersTest, TwinsDifferOnlyInWholeLetters) {
  std::string charset = Charset();
  struct Twin {
    const char* charset;
    const char* a;
    const char* b;
    int equal;
  } twins[] = {
      {"SHIFT_JIS", "\x83\x63X", "\x83\x63x", 1},    {"SHIFT_JIS", "\x83\x63X", "\x83\x43X", 0},
      {"BIG5", "\xA5\x69", "\xA5\x49", 0},           {"GBK", "\x81\x61", "\x81\x41", 0},
      {"JOHAB", "\x88\x61", "\x88\x41", 0},          {"UTF-8", "\xE3\x81\x82X", "\xE3\x81\x82x", 1},
      {"ANSI_X3.4-1968", "\x83\x63", "\x83\x43", 1},
  };
  int seen = 0;
  for (const Twin& t : twins) {
    if (charset != t.charset) continue;
    ++seen;
    EXPECT_EQ(EqualsIgnoringAsciiCase(t.a, t.b), t.equal) << charset << ": " << t.a;
  }
  EXPECT_GT(seen, 0) << "no cases for " << charset;
  // A name's 5Ch second byte joins; a lone lead byte does not.
  if (charset == "SHIFT_JIS" || charset == "BIG5") {
    EXPECT_EQ(JoinsAsOneName(charset == "BIG5" ? "\xB3\x5C" : "\x95\x5C"), 1);
    EXPECT_EQ(JoinsAsOneName(charset == "BIG5" ? "a\xB3" : "a\x95"), 0);
  }
  if (charset == "UTF-8") {
    EXPECT_EQ(JoinsAsOneName("a\xE3"), 1);  // E3h 5Ch is no character: the backslash stands
    EXPECT_EQ(JoinsAsOneName("a\\b"), 0);
  }
}

}  // namespace
