// A failed allocation anywhere in a run: one message, and nothing more is
// deleted after it.
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::RunResult;
using memvol::RunZorv;
using memvol::Service;

const char* const kTree = "C:\\A\\B\\F1\nC:\\A\\B\\F2 R\nC:\\A\\G\nC:\\D\\H\n";
const char* const kOutOfMemoryUtf8 = "\n\aメモリが足りないため処理を中断しました";

class OutOfMemoryTest : public VolumeTest {};

TEST_F(OutOfMemoryTest, EveryAllocationFailureStopsCleanly) {
  Build(kTree);
  RunResult clean = RunZorv({"zorv", "/m", "C:\\A", "C:\\D"});
  ASSERT_EQ(clean.status, 0);
  long allocations = volume().AllocationsSeen();
  // The core allocates its lists, the finder's specs and the walk's path
  // buffers; none seen means the malloc wrapper is not linked.
  ASSERT_GT(allocations, 5);
  for (long failing = 0; failing < allocations; ++failing) {
    SCOPED_TRACE(failing);
    volume().Reset();
    Build(kTree);
    volume().FailAllocationFrom(failing);
    RunResult r = RunZorv({"zorv", "/m", "C:\\A", "C:\\D"});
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
                  call.service != Service::kSetAttributes && call.service != Service::kFindFirst &&
                  call.service != Service::kFindNext)
          << call.Text();
    }
    EXPECT_TRUE(failed);
  }
}

}  // namespace
