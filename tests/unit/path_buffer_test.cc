// What the walk's path buffer tells the platform it wrote: the lowest
// offset of every write since the platform last looked, no higher (a host
// would then trust changed bytes) and no lower than the write itself.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "platform/dos_services.h"
#include "tests/support/watched_path.h"
#include "walker/path_buffer.h"

namespace {

// Returns the lowest offset written since the last call, and looks.
size_t TakeWrittenFrom() {
  const PathWatch* watch = memvol::WatchedPath();
  EXPECT_NE(watch, nullptr);
  if (watch == nullptr) return 0;
  size_t from = *watch->writtenFrom;
  *watch->writtenFrom = kNothingWritten;
  return from;
}

TEST(PathBufferTest, EachWriteRecordsWhereItBegan) {
  PathBuffer path;
  path.Append("C:\\T", 4);
  EXPECT_EQ(TakeWrittenFrom(), 0u);
  path.AppendName("AB", 2);  // C:\T\AB
  EXPECT_EQ(TakeWrittenFrom(), 4u);
  path.Append("\\*.*", 4);
  path.Truncate(7);
  EXPECT_EQ(TakeWrittenFrom(), 7u);
  path.Truncate(7);  // nothing to cut: nothing written
  EXPECT_EQ(TakeWrittenFrom(), kNothingWritten);
  path.ReserveName();
  EXPECT_EQ(TakeWrittenFrom(), kNothingWritten);  // room made, nothing written
  path.PutName("F");
  EXPECT_EQ(TakeWrittenFrom(), 7u);
  EXPECT_STREQ(path.Text(), "C:\\T\\AB\\F");
  EXPECT_EQ(path.Length(), 9u);  // a watched buffer counts the name
  path.CutName(7);
  EXPECT_EQ(TakeWrittenFrom(), 7u);
  path.AppendName("G", 1);
  EXPECT_EQ(TakeWrittenFrom(), 7u);
  path.Truncate(2);
  path.Append("\\T\\AX", 5);  // the middle rewritten, the length the same
  EXPECT_EQ(TakeWrittenFrom(), 2u);
  EXPECT_STREQ(path.Text(), "C:\\T\\AX");
}

// A buffer that moves as it grows keeps its bytes, and the watch follows it.
TEST(PathBufferTest, TheWatchFollowsTheBufferAsItMoves) {
  PathBuffer path;
  path.Append("C:\\T", 4);
  TakeWrittenFrom();
  std::string name(200, 'N');
  for (int i = 0; i < 20; ++i) path.AppendName(name.data(), name.size());
  const PathWatch* watch = memvol::WatchedPath();
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(*watch->text, path.Text());
  EXPECT_EQ(*watch->length, path.Length());
  EXPECT_EQ(TakeWrittenFrom(), 4u);
}

// Only the latest buffer is watched, and one that is gone is not.
TEST(PathBufferTest, AGoneBufferIsWatchedNoMore) {
  PathBuffer first;
  {
    PathBuffer second;
    ASSERT_NE(memvol::WatchedPath(), nullptr);
    EXPECT_EQ(*memvol::WatchedPath()->length, 0u);
    first.Append("C:\\", 3);
    EXPECT_EQ(*memvol::WatchedPath()->length, 0u);  // second's, not first's
  }
  EXPECT_EQ(memvol::WatchedPath(), nullptr);
}

}  // namespace
