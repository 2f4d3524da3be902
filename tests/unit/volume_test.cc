// The in-memory volume itself: the DOS behaviour the core's tests lean on.
#include <string.h>

#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::Service;

class MemoryVolumeTest : public VolumeTest {
 protected:
  // Returns the names one search returns, in order.
  std::vector<std::string> Search(const char* spec, unsigned mask = kSearchAttributes) {
    std::vector<std::string> names;
    FindRecord record;
    for (int status = FindFirst(spec, nullptr, mask, &record); status == 0;
         status = FindNext(&record)) {
      names.push_back(record.name);
    }
    return names;
  }
};

TEST_F(MemoryVolumeTest, BuildAndDescribeRoundTrip) {
  const char* tree =
      "C:\\\n"
      "C:\\A\\ H\n"
      "C:\\A\\F\n"
      "C:\\A\\G RA\n"
      "C:\\A\\N -\n"
      "D:\\\n"
      "D:\\X\n";
  Build(tree);
  EXPECT_EQ(volume().Describe(), tree);
  EXPECT_EQ(volume().AttributesOf("c:\\a"), 0x12);
  EXPECT_EQ(volume().AttributesOf("C:\\A\\G"), 0x21);
}

TEST_F(MemoryVolumeTest, BuildRejectsMalformedLines) {
  for (const char* bad : {"A\\B", "C:\\F\nC:\\F", "C:\\F\nC:\\F\\G", "C:\\F Q", "C:\\A\\.\\"}) {
    volume().Reset();
    EXPECT_FALSE(volume().Build(bad)) << bad;
  }
}

TEST_F(MemoryVolumeTest, ResolvesPathsAsDos) {
  Build("C:\\A\\B\\F\nC:\\T\\\n");
  ASSERT_TRUE(volume().SetCurrentDirectory("C:\\A"));
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {"C:\\A\\B\\F", true},  {"c:\\a\\b\\f", true},  {"C:B\\F", true},
      {"C:", true},           {"C:.", true},          {"C:..\\T", true},
      {"C:\\A\\..\\T", true}, {"C:\\.", true},        {"C:\\..", false},
      {"C:\\A\\\\B", false},  {"C:\\A\\", false},     {"C:\\A\\B\\F\\.", true},
      {"D:\\", false},        {"C:\\NONE\\..", true}, {"CA", false},
  };
  for (const Case& c : cases) EXPECT_EQ(volume().Exists(c.path), c.found) << c.path;
  EXPECT_TRUE(IsDriveRoot("C:\\A\\.."));
  EXPECT_TRUE(IsDriveRoot("C:\\"));
  EXPECT_FALSE(IsDriveRoot("C:"));  // the current directory is C:\A
  EXPECT_FALSE(IsDriveRoot("D:"));
}

TEST_F(MemoryVolumeTest, SearchListsDotsFirstOnlyBelowRoot) {
  Build("C:\\A\\F\nC:\\G\n");
  EXPECT_EQ(Search("C:\\*.*"), (std::vector<std::string>{"A", "G"}));
  EXPECT_EQ(Search("C:\\A\\*.*"), (std::vector<std::string>{".", "..", "F"}));
  EXPECT_EQ(Search("C:\\A\\"), std::vector<std::string>{});
  EXPECT_EQ(Search("C:\\A\\F"), std::vector<std::string>{"F"});
  EXPECT_EQ(Search("C:\\NONE\\*.*"), std::vector<std::string>{});
  EXPECT_EQ(Search("Q:\\*.*"), std::vector<std::string>{});
}

// A stray "." or ".." is listed where it was placed, after what was there;
// a path never reaches it or what it holds: "." and ".." are taken away by
// the text first.
TEST_F(MemoryVolumeTest, StrayDotsAreListedWherePlaced) {
  Build("C:\\A\\F\nC:\\G\n");
  int stray = volume().AddStrayDots("C:\\A", "..");
  ASSERT_GE(stray, 0);
  volume().AddChild(stray, "IN.TXT", kAttrArchive);
  ASSERT_GE(volume().AddStrayDots("C:\\", "."), 0);
  ASSERT_TRUE(volume().AddFile("C:\\A\\H"));
  EXPECT_EQ(volume().AddStrayDots("C:\\G", ".."), -1);  // a file
  EXPECT_EQ(volume().AddStrayDots("C:\\A", "..."), -1);
  EXPECT_EQ(Search("C:\\*.*"), (std::vector<std::string>{"A", "G", "."}));
  EXPECT_EQ(Search("C:\\A\\*.*"), (std::vector<std::string>{".", "..", "F", "..", "H"}));
  EXPECT_FALSE(volume().Exists("C:\\A\\..\\IN.TXT"));
  EXPECT_TRUE(volume().Exists("C:\\A\\..\\G"));
}

// As DOSBox's folder mounts list them; the root is still no directory to
// remove.
TEST_F(MemoryVolumeTest, RootsListDotsWhenTold) {
  Build("C:\\A\\F\nC:\\G\n");
  volume().ListDotsInRoots();
  EXPECT_EQ(Search("C:\\*.*"), (std::vector<std::string>{".", "..", "A", "G"}));
  EXPECT_EQ(Search("C:\\A\\*.*"), (std::vector<std::string>{".", "..", "F"}));
  EXPECT_NE(RemoveDirectory("C:\\", nullptr), 0);
}

TEST_F(MemoryVolumeTest, SearchHonoursTheAttributeMask) {
  Build("C:\\D\\\nC:\\N -\nC:\\R R\nC:\\H H\nC:\\S S\nC:\\HS HS\n");
  EXPECT_EQ(Search("C:\\*.*", 0), (std::vector<std::string>{"N", "R"}));
  EXPECT_EQ(Search("C:\\*.*", kAttrHidden), (std::vector<std::string>{"N", "R", "H"}));
  EXPECT_EQ(Search("C:\\*.*", kAttrDirectory), (std::vector<std::string>{"D", "N", "R"}));
  EXPECT_EQ(Search("C:\\*.*"), (std::vector<std::string>{"D", "N", "R", "H", "S", "HS"}));
}

// A service given a search's record must be given the path of the entry
// that search returned last, as the walk joins it: the host acts on the
// record alone, so any other is a fault of the core, and the run aborts
// saying so.
TEST_F(MemoryVolumeTest, ARecordMustBeThatOfTheEntryThePathNames) {
  Build("C:\\A\\B\\F\nC:\\A\\G\n");
  FindRecord record;
  ASSERT_EQ(FindFirst("C:\\A\\*.*", nullptr, kSearchAttributes, &record), 0);
  ASSERT_EQ(FindNext(&record), 0);
  ASSERT_EQ(FindNext(&record), 0);
  ASSERT_STREQ(record.name, "B");
  unsigned attr = 0;
  EXPECT_DEATH(GetAttributes("C:\\A\\G", &record, &attr), "given the record of \"C:\\\\A\\\\B\"");
  EXPECT_DEATH(RemoveDirectory("C:\\A", &record), "C:\\\\A\\\\B");
  EXPECT_DEATH(FindFirst("C:\\A\\G\\*.*", &record, kSearchAttributes, &record), "C:\\\\A\\\\B");
  EXPECT_DEATH(DeleteFile("C:\\A\\B\\F", &record), "C:\\\\A\\\\B");
  // The record of B, for B, and for a search of it.
  EXPECT_EQ(GetAttributes("C:\\A\\B", &record, &attr), 0);
  EXPECT_EQ(attr, kAttrDirectory);
  FindRecord inner;
  ASSERT_EQ(FindFirst("C:\\A\\B\\*.*", &record, kSearchAttributes, &inner), 0);
  ASSERT_EQ(FindNext(&inner), 0);
  ASSERT_EQ(FindNext(&inner), 0);
  ASSERT_STREQ(inner.name, "F");
  EXPECT_EQ(DeleteFile("C:\\A\\B\\F", &inner), 0);
  EXPECT_EQ(RemoveDirectory("C:\\A\\B", &record), 0);
  // The record of an entry the search has gone past is not its record.
  ASSERT_EQ(FindNext(&record), 0);
  ASSERT_STREQ(record.name, "G");
  EXPECT_DEATH(SetAttributes("C:\\A\\B", &record, 0), "C:\\\\A\\\\G");
}

TEST_F(MemoryVolumeTest, DeletingDuringASearchKeepsItsSequence) {
  Build("C:\\A\\B\\F\nC:\\A\\C\nC:\\A\\D\n");
  FindRecord outer;
  ASSERT_EQ(FindFirst("C:\\A\\*.*", nullptr, kSearchAttributes, &outer), 0);
  ASSERT_EQ(FindNext(&outer), 0);
  ASSERT_EQ(FindNext(&outer), 0);
  ASSERT_STREQ(outer.name, "B");
  // A nested search and the removal of everything it found.
  FindRecord inner;
  ASSERT_EQ(FindFirst("C:\\A\\B\\*.*", nullptr, kSearchAttributes, &inner), 0);
  FindRecord copy = outer;
  EXPECT_EQ(DeleteFile("C:\\A\\B\\F", nullptr), 0);
  EXPECT_EQ(RemoveDirectory("C:\\A\\B", nullptr), 0);
  ASSERT_EQ(FindNext(&outer), 0);
  EXPECT_STREQ(outer.name, "C");
  EXPECT_EQ(DeleteFile("C:\\A\\C", nullptr), 0);
  ASSERT_EQ(FindNext(&outer), 0);
  EXPECT_STREQ(outer.name, "D");
  EXPECT_NE(FindNext(&outer), 0);
  // A copied record goes on from its own position.
  ASSERT_EQ(FindNext(&copy), 0);
  EXPECT_STREQ(copy.name, "D");
  // The inner search's directory is gone.
  EXPECT_NE(FindNext(&inner), 0);
}

TEST_F(MemoryVolumeTest, RefusesWhatDosRefuses) {
  Build("C:\\A\\F R\nC:\\E\\\nC:\\K\\\nC:\\G\n");
  ASSERT_TRUE(volume().SetCurrentDirectory("C:\\K"));
  EXPECT_NE(DeleteFile("C:\\A\\F", nullptr), 0);  // read-only
  EXPECT_NE(DeleteFile("C:\\E", nullptr), 0);     // a directory
  EXPECT_NE(DeleteFile("C:\\NONE", nullptr), 0);
  EXPECT_NE(DeleteFile("D:\\G", nullptr), 0);
  EXPECT_NE(RemoveDirectory("C:\\A", nullptr), 0);  // not empty
  EXPECT_NE(RemoveDirectory("C:\\", nullptr), 0);
  EXPECT_NE(RemoveDirectory("C:", nullptr), 0);
  EXPECT_NE(RemoveDirectory("C:\\K", nullptr), 0);  // current directory
  EXPECT_NE(RemoveDirectory("C:\\G", nullptr), 0);  // a file
  EXPECT_NE(RemoveDirectory("C:\\E\\.", nullptr), 0);
  EXPECT_NE(SetAttributes("C:\\G", nullptr, kAttrDirectory), 0);
  EXPECT_NE(SetAttributes("C:\\G", nullptr, 0x08), 0);
  EXPECT_NE(SetAttributes("C:\\NONE", nullptr, 0), 0);
  unsigned attr = 0x99;
  EXPECT_NE(GetAttributes("C:\\NONE", nullptr, &attr), 0);
  EXPECT_EQ(attr, 0x99u);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F R\nC:\\E\\\nC:\\K\\\nC:\\G\n");

  EXPECT_EQ(GetAttributes("C:\\E", nullptr, &attr), 0);
  EXPECT_EQ(attr, kAttrDirectory);
  EXPECT_EQ(SetAttributes("C:\\E", nullptr, kAttrHidden), 0);
  EXPECT_EQ(volume().AttributesOf("C:\\E"), 0x12);
  EXPECT_EQ(RemoveDirectory("C:\\E", nullptr), 0);
  EXPECT_EQ(SetAttributes("C:\\A\\F", nullptr, 0), 0);
  EXPECT_EQ(DeleteFile("C:\\A\\F", nullptr), 0);
  EXPECT_EQ(RemoveDirectory("c:\\a", nullptr), 0);
}

TEST_F(MemoryVolumeTest, InjectedFaultsHitTheirPathOnly) {
  Build("C:\\F\nC:\\G\n");
  volume().FailOn(Service::kDeleteFile, "c:\\f");
  EXPECT_NE(DeleteFile("C:\\F", nullptr), 0);
  EXPECT_EQ(DeleteFile("C:\\G", nullptr), 0);
  volume().FailAll(Service::kFindFirst);
  FindRecord record;
  EXPECT_NE(FindFirst("C:\\*.*", nullptr, kSearchAttributes, &record), 0);
  EXPECT_EQ(
      volume().CallTexts({Service::kDeleteFile, Service::kFindFirst}),
      (std::vector<std::string>{"DeleteFile C:\\F", "DeleteFile C:\\G", "FindFirst C:\\*.*"}));
}

TEST_F(MemoryVolumeTest, KeyScriptAndConsoleCapture) {
  volume().TypeKeys(std::string("a\0H", 3));
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKeyEcho(), 0);
  EXPECT_EQ(ReadKey(), 'H');
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(volume().KeyReadsPastScript(), 0);
  EXPECT_EQ(ReadKeyEcho(), memvol::kNoKey);
  EXPECT_EQ(volume().KeyReadsPastScript(), 1);
  WriteText(kStdout, "x");
  WritePath(kStderr, "C:\\\x95\x5C");
  EXPECT_EQ(volume().Stdout(), std::string("\0\xFFx", 3));
  EXPECT_EQ(volume().Stderr(), "C:\\\x95\x5C");
}

TEST_F(MemoryVolumeTest, LeadBytesKeepSecondBytesApart) {
  volume().UseShiftJisLeadBytes();
  Build("C:\\\x83\x43\\F\nC:\\\x95\x5C\\G\n");    // イ, and 表 with a 5Ch second byte
  EXPECT_FALSE(volume().Exists("C:\\\x83\x63"));  // ツ is not イ in another case
  EXPECT_TRUE(volume().Exists("C:\\\x95\x5C\\G"));
  EXPECT_EQ(Search("C:\\\x95\x5C\\*.*"), (std::vector<std::string>{".", "..", "G"}));
}

}  // namespace
