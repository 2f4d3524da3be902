// The volume's state as bytes: what a run's child hands back must come
// back whole, and a cut report must not pass for a state.
#include "tests/support/volume_state.h"

#include "platform/dos_services.h"
#include "tests/unit/volume_test_base.h"

namespace {

using memvol::MemoryVolume;
using memvol::Service;

class VolumeStateTest : public VolumeTest {
 protected:
  // Fills the volume with some of everything a run can leave.
  void FillVolume() {
    Build("C:\\A\\F.TXT R\nC:\\A\\SUB\\G H\nD:\\X\n");
    volume().UseShiftJisLeadBytes();
    ASSERT_TRUE(volume().SetCurrentDirectory("C:\\A"));
    volume().TypeKeys("yn");
    volume().AnswerKey(std::string("\0;", 2));
    volume().FailOn(Service::kDeleteFile, "C:\\A\\F.TXT");
    volume().FailAll(Service::kRemoveDirectory);
    volume().FailAllocationFrom(7);
    volume().RefuseLongOptionWords();
    volume().TakeOneDirectoryPerWord();
    volume().ReturnEveryName();
    ASSERT_EQ(FindFirst("C:\\A\\*.*", nullptr, kSearchAttributes, &record), 0);
    EXPECT_NE(DeleteFile("C:\\A\\F.TXT", nullptr), 0);
    WriteText(kStdout, "out");
    WriteText(kStderr, "err");
    ASSERT_EQ(ReadKey(), 'y');
    ReportStaying(kStayNotRemoved, "C:\\A\\SUB", LastFailure());
  }

  FindRecord record;  // the search FillVolume left open, at "."
};

TEST_F(VolumeStateTest, RoundTripKeepsEverything) {
  FillVolume();
  std::string saved = memvol::SaveVolumeState(volume());
  MemoryVolume copy;
  ASSERT_TRUE(memvol::LoadVolumeState(saved, &copy));
  EXPECT_EQ(memvol::SaveVolumeState(copy), saved);
  EXPECT_EQ(copy.Describe(), volume().Describe());
  EXPECT_EQ(copy.Stdout(), "out");
  EXPECT_EQ(copy.Stderr(), "err");
  EXPECT_EQ(copy.KeysLeft(), 3u);
  EXPECT_EQ(copy.CallTexts({Service::kDeleteFile, Service::kFindFirst}),
            (std::vector<std::string>{"FindFirst C:\\A\\*.*", "DeleteFile C:\\A\\F.TXT"}));
  EXPECT_TRUE(copy.Faulted(Service::kRemoveDirectory, "D:\\ANY"));
  EXPECT_TRUE(copy.IsLead(0x95));
  EXPECT_TRUE(copy.RefusesLongOptionWords());
  EXPECT_TRUE(copy.TakesOneDirectoryPerWord());
  EXPECT_EQ(copy.Reports(), volume().Reports());
  ASSERT_EQ(copy.Reports().size(), 1u);
  EXPECT_EQ(copy.Resolve("C:SUB"), volume().Resolve("C:\\A\\SUB"));
  // The open search goes on from where it was.
  memvol::Volume() = copy;
  ASSERT_EQ(FindNext(&record), 0);
  EXPECT_STREQ(record.name, "..");
}

TEST_F(VolumeStateTest, CutOrPaddedBytesAreRefused) {
  FillVolume();
  std::string saved = memvol::SaveVolumeState(volume());
  MemoryVolume untouched;
  untouched.AddDrive('Q');
  for (size_t size : {size_t{0}, size_t{7}, saved.size() / 2, saved.size() - 1}) {
    MemoryVolume target = untouched;
    EXPECT_FALSE(memvol::LoadVolumeState(saved.substr(0, size), &target)) << size;
    EXPECT_EQ(target.Describe(), "Q:\\\n") << size;
  }
  MemoryVolume target;
  EXPECT_FALSE(memvol::LoadVolumeState(saved + "x", &target));
}

// A run that ends through ProgramExit hands its state back too.
TEST_F(VolumeStateTest, ExitedRunLeavesItsState) {
  Build("C:\\A\\F\n");
  volume().TypeKeys("q");
  memvol::RunResult r = memvol::RunZorv({"zorv", "/m", "C:\\A"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(volume().KeysLeft(), 0u);
  EXPECT_TRUE(volume().Exists("C:\\A\\F"));
  EXPECT_FALSE(volume().Calls().empty());
}

}  // namespace
