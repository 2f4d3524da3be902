// The walk's path buffer: each write leaves the path it says, a name put
// after the directory and cut off again leaves the directory's.
#include "walker/path_buffer.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

TEST(PathBufferTest, EachWriteLeavesThePathItSays) {
  PathBuffer path;
  path.Append("C:\\T", 4);
  path.AppendName("AB", 2);  // C:\T\AB
  EXPECT_STREQ(path.Text(), "C:\\T\\AB");
  path.Append("\\*.*", 4);
  path.Truncate(7);
  EXPECT_STREQ(path.Text(), "C:\\T\\AB");
  path.Truncate(7);  // nothing to cut
  EXPECT_EQ(path.Length(), 7u);
  path.ReserveName();
  path.PutName("F");
  EXPECT_STREQ(path.Text(), "C:\\T\\AB\\F");
  EXPECT_EQ(path.Length(), 7u);  // still the directory's
  path.CutName(7);
  EXPECT_STREQ(path.Text(), "C:\\T\\AB");
  path.AppendName("G", 1);
  EXPECT_STREQ(path.Text(), "C:\\T\\AB\\G");
  path.Truncate(2);
  path.Append("\\T\\AX", 5);  // the middle rewritten, the length the same
  EXPECT_STREQ(path.Text(), "C:\\T\\AX");
}

// A buffer that moves as it grows keeps its bytes.
TEST(PathBufferTest, ABufferThatGrowsKeepsItsBytes) {
  PathBuffer path;
  path.Append("C:\\T", 4);
  std::string name(200, 'N');
  std::string expected = "C:\\T";
  for (int i = 0; i < 20; ++i) {
    path.AppendName(name.data(), name.size());
    expected += "\\" + name;
  }
  EXPECT_EQ(path.Length(), expected.size());
  EXPECT_EQ(std::string(path.Text()), expected);
}

}  // namespace
