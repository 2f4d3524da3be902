// The in-memory volume's 8.3 template match, case by case, and through a
// search.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos_services.h"
#include "tests/support/search_template.h"
#include "tests/unit/volume_test_base.h"

namespace {

struct Case {
  const char* pattern;
  const char* name;
  bool matches;
};

// Returns the Shift-JIS lead bytes as the volume keeps them.
const bool* ShiftJisLeadBytes() {
  static bool lead[256];
  for (int b = 0x81; b <= 0x9F; ++b) lead[b] = true;
  for (int b = 0xE0; b <= 0xFC; ++b) lead[b] = true;
  return lead;
}

TEST(SearchTemplateTest, MatchesFieldByField) {
  static const Case cases[] = {
      {"*.*", "A", true},
      {"*.*", "README.TXT", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "README", true},
      {"*", "README.TXT", false},  // no dot: the extension must be blank
      {"*.", "README", true},
      {"README.", "README.TXT", false},
      {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},
      {"*.TXT", "A.TXTX", false},
      {"*.T*", "A.TXTX", true},
      {"A?", "A", true},  // "?" matches the padding blank
      {"A?", "AB", true},
      {"A?", "ABC", false},
      {"???", "AB", true},
      {"A*B.C", "AXYZ.C", true},  // bytes after "*" in a field are ignored
      {"A*B.C", "A.C", true},
      {"A*B.C", "B.C", false},
      {"*A.*", "XYZ.DOC", true},
      {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},  // cut to 8 and 3
      {"A.TEXT", "A.TEX", true},
      {"ABCDEFGH", "ABCDEFGHIJ", false},
      {"ABCDEFG*", "ABCDEFGHIJ", true},
      {"a*.txt", "ABC.TXT", true},    // the pattern is raised
      {"ABC.TXT", "abc.txt", false},  // the entry's bytes are not
      {"???.???", "abc.txt", true},
      {"F", "F", true},
      {"F", "G", false},
      {"?", ".", true},
      {"??", "..", true},
      {"A", "..", false},
      {"", "A", false},
      {".TXT", "A.TXT", false},
      {"?.TXT", ".TXT", true},
  };
  bool noLeadBytes[256] = {};
  for (const Case& c : cases) {
    EXPECT_EQ(memvol::TemplateMatches(c.pattern, c.name, noLeadBytes), c.matches)
        << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
  }
}

TEST(SearchTemplateTest, TakesDoubleByteCharactersWhole) {
  static const Case cases[] = {
      // 表 (95h 5Ch): its second byte is a backslash.
      {"\x95\x5C*.*",
       "\x95\x5C"
       "A.TXT",
       true},
      {"\x95\x5C", "\x95\x5C", true},
      {"\x95\x5C", "\x95\x41", false},
      {"?\x5C", "\x95\x5C", true},
      // A character that would straddle the name field's end is left out.
      {"ABCDEFG\x95\x5C", "ABCDEFG", true},
      {"ABCDEFG\x95\x5C", "ABCDEFGX", false},
      // Stars, then a lead byte that swallowed the walk's backslash: the
      // field is filled by the first star, the rest is ignored.
      {"****************************************************************"
       "************************************\xEB\\*.*",
       "X.TXT", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(memvol::TemplateMatches(c.pattern, c.name, ShiftJisLeadBytes()), c.matches)
        << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
  }
}

class SearchTemplateVolumeTest : public VolumeTest {};

TEST_F(SearchTemplateVolumeTest, SearchesUseTheTemplate) {
  Build("C:\\A\\README\nC:\\A\\README.TXT\nC:\\A\\B.DOC\n");
  std::vector<std::string> names;
  FindRecord record;
  for (int status = FindFirst("C:\\A\\*", nullptr, kSearchAttributes, &record); status == 0;
       status = FindNext(&record)) {
    names.push_back(record.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "README"}));
  names.clear();
  for (int status = FindFirst("c:\\a\\*.t*", nullptr, kSearchAttributes, &record); status == 0;
       status = FindNext(&record)) {
    names.push_back(record.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT"}));
}

}  // namespace
