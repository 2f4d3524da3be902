// Names that only a damaged volume holds: DOS's search hands them to the
// walk only nameless, so nothing is walked, deleted or changed through them,
// and they stay, as a failure.
#include <string.h>

#include <memory>

#include "platform/dos/entry_name.h"
#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using Strings = std::vector<std::string>;

class DamagedNamesTest : public VolumeTest {};

const unsigned kFile = 0x20;
const unsigned kDir = 0x10;

struct NameCase {
  std::string name;
  unsigned attributes;
  int names;  // NamesItsEntry's answer
};

// With the Shift-JIS lead bytes: 83h 5Ch is ソ, 83h 61h is ャ.
const NameCase kNameCases[] = {
    {"A", kFile, 1},
    {"A.TXT", kFile, 1},
    {"ABCDEFGH.TXT", kFile, 1},
    {"SUB", kDir, 1},
    {"X.Y", kDir, 1},
    {"$~!#%&'().-@^", kFile, 0},  // a second dot
    {"$~!#%&'(", kFile, 1},
    {")-@^_`{}.~!#", kFile, 1},
    {"\xB1\xB2\xB3", kFile, 1},  // half-width katakana are single bytes
    {"\x83\x5C", kDir, 1},
    {"\x83\x61.TXT", kFile, 1},
    {"\x83\x5C\x83\x5C\x83\x5C\x83\x5C.\x83\x5C\x83\x5C", kFile, 0},  // a 4-byte extension
    {"\x83\x5C\x83\x5C\x83\x5C\x83\x5C.\x83\x5C", kFile, 1},
    {"\x83\x5C\x83\x5C\x83\x5C\x83\x5C", kFile, 1},
    {"ABCDEFGH", kFile, 1},
    {"ABCDEF\x83\x5C", kFile, 1},
    {"ABCDEFG\x83\x5C", kFile, 0},  // a double-byte character across the end of the base
    {"ABCDEFG\x83\x5C.TXT", kFile, 0},
    {"A.T\x83\x5C", kFile, 1},
    {"A.TX\x83\x5C", kFile, 0},  // across the end of the extension
    {".", kDir, 1},
    {"..", kDir, 1},
    // A "." or ".." that is not a directory is no search entry of DOS's.
    {".", kFile, 0},
    {"..", kFile, 0},
    {"", kFile, 0},
    {"...", kDir, 0},
    {"....", kDir, 0},
    {"...", kFile, 0},
    {".X", kDir, 0},
    {".X", kFile, 0},
    {"..X", kDir, 0},
    {"..\\..\\X.TXT", kFile, 0},
    {"\\..\\..", kDir, 0},
    {"X\\..\\..", kDir, 0},
    {"A\\B", kFile, 0},
    {"A/B", kFile, 0},
    {"C:X", kFile, 0},
    {"A*", kFile, 0},
    {"A?.TXT", kFile, 0},
    {"A\"B", kFile, 0},
    {"A<B", kFile, 0},
    {"A>B", kFile, 0},
    {"A|B", kFile, 0},
    {"A+B", kFile, 0},
    {"A,B", kFile, 0},
    {"A;B", kFile, 0},
    {"A=B", kFile, 0},
    {"A[B]", kFile, 0},
    {"A\x01", kFile, 0},
    {"A\x1F.TXT", kFile, 0},
    {"\x1B[6n", kFile, 0},
    {"A\x7F", kFile, 0},
    {"A B", kDir, 0},
    {" A", kFile, 0},
    {"A.T T", kFile, 0},
    {"a", kFile, 0},
    {"A.txt", kFile, 0},
    {"sub", kDir, 0},
    {"A.", kFile, 1},  // no extension, as DOSBox returns it from an image
    {"ABCDEFGH.", kDir, 1},
    {"A.B.C", kFile, 0},
    {"ABCDEFGHI", kFile, 0},
    {"A.TXTX", kFile, 0},
    {"\x83", kFile, 0},         // a lead byte with nothing after it
    {"A\x83.TXT", kFile, 0},    // a lead byte before the dot pairs with nothing
    {"A\x83 ", kFile, 0},       // nor with a blank
    {"\x83\x5C\x83", kDir, 0},  // ends in a lead byte, which would eat a joined "\\"
};

TEST_F(DamagedNamesTest, WhichNamesNameTheirEntry) {
  volume().UseShiftJisLeadBytes();
  for (const NameCase& c : kNameCases) {
    std::string bytes;
    for (unsigned char byte : c.name) bytes += " " + std::to_string(byte);
    EXPECT_EQ(NamesItsEntry(c.name.c_str(), c.attributes), c.names)
        << "bytes" << bytes << ", attributes " << c.attributes;
  }
}

// A find record's name is 13 bytes; one that fills them all without a NUL
// names nothing, and no byte after them is read (each case sits in a block
// of exactly 13 bytes, which a sanitizer build guards).
TEST_F(DamagedNamesTest, NamesFillingTheWholeFieldNameNothing) {
  volume().UseShiftJisLeadBytes();
  for (const char* bytes : {"ABCDEFGH.TXTX", "ABCDEFGHIJKLM", "ABCDEFGH.TX\x83\x5C",
                            "ABCDEFGH.T\x83\x5C\x83", "\x83\x5C\x83\x5C\x83\x5C\x83\x5C.TXT\x83"}) {
    std::unique_ptr<char[]> field(new char[13]);
    memcpy(field.get(), bytes, 13);
    EXPECT_EQ(NamesItsEntry(field.get(), kFile), 0) << bytes;
  }
}

// Without lead bytes, 5Ch is a backslash wherever it stands.
TEST_F(DamagedNamesTest, SecondBytesCountOnlyWithLeadBytes) {
  EXPECT_EQ(NamesItsEntry("\x83\x5C", kDir), 0);
  EXPECT_EQ(NamesItsEntry("\x83\x61", kFile), 0);
  EXPECT_EQ(NamesItsEntry("\x83\x41", kFile), 1);
}

// The tree every run below starts from: the damaged entry goes into
// C:\T\SUB next to N.TXT, and everything outside SUB must stay.
const char* const kTree =
    "C:\\ROOT.TXT\n"
    "C:\\X.TXT\n"
    "C:\\KEEP\\K.TXT R\n"
    "C:\\T\\A.TXT\n"
    "C:\\T\\SUB\\N.TXT\n"
    "C:\\T\\SUB\\N2.TXT\n";

struct DamageCase {
  std::string name;
  unsigned attributes;
};

// Each name the search must pass over, files and directories alike; a
// damaged directory holds a file.
const DamageCase kDamage[] = {
    {"...", kDir},         {"....", kDir},       {".X", kDir},           {"..\\..\\X.TXT", kFile},
    {"\\..\\..", kDir},    {"X\\..\\..", kDir},  {"../../X.TXT", kFile}, {"...", kFile},
    {"n.txt", kFile},      {"n2.txt", kDir},     {"N 2.TXT", kFile},     {"*", kDir},
    {"N?.TXT", kFile},     {"C:\\X.TXT", kFile}, {"A\x01", kFile},       {"N.TXT.", kFile},
    {"N2.TXT.TXT", kFile}, {"..X", kFile},
};

class DamagedTreeTest : public VolumeTest {
 protected:
  // Builds kTree with the damaged entry; returns the volume's description.
  std::string BuildDamaged(const DamageCase& c) {
    Build(kTree);
    int id = volume().AddDamagedEntry("C:\\T\\SUB", c.name, c.attributes);
    EXPECT_GE(id, 0);
    if (c.attributes & kDir) volume().AddChild(id, "IN.TXT", kFile);
    return volume().Describe();
  }

  // Fails the test for any change that is not to SUB's own entries.
  void ExpectChangesOnlyInSub() {
    for (const std::string& change : Changes()) {
      EXPECT_TRUE(change == "DeleteFile C:\\T\\SUB\\N.TXT" ||
                  change == "DeleteFile C:\\T\\SUB\\N2.TXT" ||
                  change.rfind("RemoveDirectory C:\\T\\SUB", 0) == 0 ||
                  change.rfind("SetAttributes C:\\T\\SUB ", 0) == 0)
          << change;
    }
  }
};

// Removes the lines for SUB's two plain files from a description.
std::string WithoutPlainFiles(std::string text) {
  for (const char* line : {"C:\\T\\SUB\\N.TXT\n", "C:\\T\\SUB\\N2.TXT\n"}) {
    size_t at = text.find(line);
    if (at != std::string::npos) text.erase(at, strlen(line));
  }
  return text;
}

TEST_F(DamagedTreeTest, DamagedEntriesAreNeverWalkedAndStay) {
  const std::vector<std::string> commands[] = {
      {"zorv", "/m", "C:\\T\\SUB"},
      {"zorv", "/m", "/s", "/r", "C:\\T\\SUB"},
      {"zorv", "C:\\T\\SUB"},
  };
  for (const DamageCase& c : kDamage) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE("\"" + c.name + "\" " + args[1]);
      volume().Reset();
      std::string before = BuildDamaged(c);
      RunResult r = RunZorv(args);
      EXPECT_FALSE(r.exited);
      EXPECT_EQ(r.out, "");  // nothing asked, nothing failed to delete
      // It stays unasked for, /s and /r or not: a failure, reported once.
      EXPECT_EQ(r.status, 1);
      const memvol::StayReport kReport{kStayUnnamable, "C:\\T\\SUB", 0};
      EXPECT_EQ(volume().Reports(), std::vector<memvol::StayReport>{kReport});
      EXPECT_EQ(volume().Describe(), WithoutPlainFiles(before));
      ExpectChangesOnlyInSub();
      // Nothing reaches the damaged entry: no service is even asked about it.
      const std::string damaged = "C:\\T\\SUB\\" + c.name;
      for (const memvol::ServiceCall& call : volume().Calls()) {
        EXPECT_TRUE(call.path != damaged && call.path.rfind(damaged + "\\", 0) != 0) << call.Text();
      }
    }
  }
}

// The fixture shows the fault: a search that handed out these names would
// have the walk delete what lies outside the named directory. (A damaged
// directory such as "..." would be walked over and over without end.)
TEST_F(DamagedTreeTest, WithoutTheFilterTheWalkWouldLeaveTheTree) {
  for (const char* name : {"..\\..\\X.TXT", "../../X.TXT", "..\\A.TXT"}) {
    SCOPED_TRACE(name);
    volume().Reset();
    volume().ReturnEveryName();
    BuildDamaged(DamageCase{name, kFile});
    RunZorv({"zorv", "/m", "C:\\T\\SUB"});
    const std::string after = volume().Describe();
    EXPECT_TRUE(after.find("C:\\X.TXT\n") == std::string::npos ||
                after.find("C:\\T\\A.TXT\n") == std::string::npos)
        << after;
  }
}

}  // namespace
