// What the walk tells its subclass beyond the entries: why a directory's
// search found nothing at all.
#include "tests/support/recording_walker.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RecordingWalker;
using memvol::Service;
using Strings = std::vector<std::string>;

class WalkerLevelsTest : public VolumeTest {};

TEST_F(WalkerLevelsTest, NothingFoundSaysWhy) {
  Build("C:\\E\\\nC:\\A\\F\nC:\\A\\D\\\nD:\\\n");
  volume().FailOn(Service::kFindFirst, "C:\\A\\D\\*.*");
  RecordingWalker walker;
  ASSERT_EQ(walker.SetPatterns("*.*;*"), 1);
  // An empty subdirectory still returns "." and "..": something was found.
  ASSERT_EQ(walker.SetDirectories("C:\\E;C:\\NONE;C:\\A\\F;C:\\A;D:;Q:"), 1);
  walker.Run();
  EXPECT_EQ(walker.nothingFound,
            (Strings{"C:\\NONE " + std::to_string(kPathNotFound),
                     "C:\\A\\F " + std::to_string(kPathNotFound),  // a file is no directory
                     "C:\\A\\D 5",                                 // access denied
                     "D: " + std::to_string(kNoMoreFiles),         // an empty root
                     "Q: " + std::to_string(kPathNotFound)}));
}

}  // namespace
