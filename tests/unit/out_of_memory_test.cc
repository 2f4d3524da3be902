// A failed allocation anywhere in a run: one message, and nothing more is
// deleted after it.
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;

const char* const kTree = "C:\\A\\B\\F1\nC:\\A\\B\\F2 R\nC:\\A\\G\nC:\\D\\H\n";
const char* const kOutOfMemoryUtf8 = "\n\aメモリが足りないため処理を中断しました";

class OutOfMemoryTest : public VolumeTest {
 protected:
  // Runs zorv /m on `dirs` of `tree` once cleanly, then once failing each
  // allocation it made in turn: every run ends with the message alone and
  // changes or searches nothing after the failure.
  void ExpectEveryAllocationFailureStopsCleanly(const std::string& tree,
                                                const std::vector<std::string>& args) {
    Build(tree);
    RunResult clean = RunZorv(args);
    ASSERT_EQ(clean.status, 0);
    long allocations = volume().AllocationsSeen();
    // The core allocates its lists, the walk's path and its level stack;
    // none seen means the malloc wrapper is not linked.
    ASSERT_GT(allocations, 5);
    for (long failing = 0; failing < allocations; ++failing) {
      SCOPED_TRACE(failing);
      volume().Reset();
      Build(tree);
      volume().FailAllocationFrom(failing);
      RunResult r = RunZorv(args);
      EXPECT_TRUE(r.exited);
      EXPECT_EQ(r.status, 1);
      std::string out = Utf8FromCp932(r.out);
      EXPECT_EQ(out, kOutOfMemoryUtf8);
      bool failed = false;
      for (const memvol::ServiceCall& call : volume().Calls()) {
        if (call.service == Service::kAllocationFailed) failed = true;
        if (!failed) continue;
        EXPECT_TRUE(call.service != Service::kDeleteFile &&
                    call.service != Service::kRemoveDirectory &&
                    call.service != Service::kSetAttributes &&
                    call.service != Service::kFindFirst && call.service != Service::kFindNext)
            << call.Text();
      }
      EXPECT_TRUE(failed);
    }
  }
};

TEST_F(OutOfMemoryTest, EveryAllocationFailureStopsCleanly) {
  ExpectEveryAllocationFailureStopsCleanly(kTree, {"zorv", "/m", "C:\\A", "C:\\D"});
}

// Twenty levels of the longest 8.3 names: the path and the level stack
// grow in the middle of the walk, with files already deleted above and
// levels open.
TEST_F(OutOfMemoryTest, GrowingThePathOrTheLevelsMidWalkStopsCleanly) {
  std::string tree;
  std::string dir = "C:\\T";
  for (int level = 0; level < 20; ++level) {
    dir += "\\" + std::string(8, static_cast<char>('A' + level)) + ".EXT";
    tree += dir + "\\F\n";
  }
  ExpectEveryAllocationFailureStopsCleanly(tree, {"zorv", "/m", "C:\\T"});
}

}  // namespace
