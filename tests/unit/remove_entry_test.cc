// Removing one entry: protected entries made normal, and what is put back
// when a removal fails.
#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;
using Strings = std::vector<std::string>;

class RemoveEntryTest : public VolumeTest {};

TEST_F(RemoveEntryTest, ProtectedEntriesGoSilentlyUnderM) {
  Build("C:\\A\\D\\ RHS\nC:\\A\\D\\F RHSA\nC:\\A\\N -\n");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\n");
  // Only protected entries have their attributes cleared, just before they go.
  EXPECT_EQ(Changes(), (Strings{"SetAttributes C:\\A\\D\\F 00", "DeleteFile C:\\A\\D\\F",
                                "SetAttributes C:\\A\\D 00", "RemoveDirectory C:\\A\\D",
                                "DeleteFile C:\\A\\N", "RemoveDirectory C:\\A"}));
}

TEST_F(RemoveEntryTest, ProtectedSubdirectoryIsNeverAsked) {
  Build("C:\\A\\D\\ RHS\n");
  RunResult r = RunZorv({"zorv", "C:\\A"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(volume().Describe(), "C:\\\n");
}

TEST_F(RemoveEntryTest, FailedAttributeChangeLeavesTheEntryAndGoesOn) {
  Build("C:\\A\\F R\nC:\\A\\G\n");
  volume().FailOn(Service::kSetAttributes, "C:\\A\\F");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A", "C:\\B"});
  EXPECT_EQ(Utf8FromCp932(r.out), "\n\aC:\\A\\F の属性変更に失敗しました");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\F R\n");
  EXPECT_EQ(Changes(), (Strings{"SetAttributes C:\\A\\F 00", "DeleteFile C:\\A\\G",
                                "RemoveDirectory C:\\A", "SetAttributes C:\\A 00"}));
}

TEST_F(RemoveEntryTest, FailedDeleteReportsAndPutsTheFormerByteBack) {
  struct Case {
    const char* flags;
    const char* change;  // the clearing call, if any
    const char* restore;
  } cases[] = {
      {"RHA", "SetAttributes C:\\A\\F 00", "SetAttributes C:\\A\\F 23"},
      {"S", "SetAttributes C:\\A\\F 00", "SetAttributes C:\\A\\F 04"},
      // Nothing was cleared, and the byte is written back all the same.
      {"A", nullptr, "SetAttributes C:\\A\\F 20"},
      {"-", nullptr, "SetAttributes C:\\A\\F 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    volume().Reset();
    Build(std::string("C:\\A\\F ") + c.flags + "\nC:\\A\\G\n");
    int before = volume().AttributesOf("C:\\A\\F");
    volume().FailOn(Service::kDeleteFile, "C:\\A\\F");
    RunResult r = RunZorv({"zorv", "/m", "C:\\A"});
    EXPECT_EQ(Utf8FromCp932(r.out), "\n\aC:\\A\\F の削除に失敗しました");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(volume().AttributesOf("C:\\A\\F"), before);
    Strings expected;
    if (c.change) expected.push_back(c.change);
    expected.push_back("DeleteFile C:\\A\\F");
    expected.push_back(c.restore);
    expected.push_back("DeleteFile C:\\A\\G");  // the walk goes on
    expected.push_back("RemoveDirectory C:\\A");
    expected.push_back("SetAttributes C:\\A 00");
    EXPECT_EQ(Changes(), expected);
  }
}

TEST_F(RemoveEntryTest, SubdirectoryThatStaysGetsItsAttributesBackSilently) {
  Build("C:\\A\\D\\ HS\nC:\\A\\D\\K\nC:\\A\\E\\\n");
  volume().FailOn(Service::kRemoveDirectory, "C:\\A\\D");
  RunResult r = RunZorv({"zorv", "/m", "C:\\A", "C:\\B"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);  // C:\A cannot go either
  // Standard output keeps DOS's silence; the report names the cause once,
  // not again for C:\A, and C:\B that the run never reached.
  EXPECT_EQ(volume().Reports(), (std::vector<memvol::StayReport>{{kStayNotRemoved, "C:\\A\\D", 5},
                                                                 {kStayNotReached, "C:\\B", 0}}));
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\D\\ HS\n");
  // The directory bit is dropped from the byte written back: DOS refuses it.
  EXPECT_EQ(Changes(), (Strings{"DeleteFile C:\\A\\D\\K", "SetAttributes C:\\A\\D 00",
                                "RemoveDirectory C:\\A\\D", "SetAttributes C:\\A\\D 06",
                                "RemoveDirectory C:\\A\\E", "RemoveDirectory C:\\A",
                                "SetAttributes C:\\A 00"}));
}

TEST_F(RemoveEntryTest, KeepSubdirectoriesEmptiesEveryLevel) {
  Build("C:\\A\\B\\C\\F R\nC:\\A\\B\\G\nC:\\A\\H\n");
  RunResult r = RunZorv({"zorv", "/m", "/s", "/r", "C:\\A"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(volume().Describe(), "C:\\\nC:\\A\\\nC:\\A\\B\\\nC:\\A\\B\\C\\\n");
}

}  // namespace
