// What a kept name set vouches for after a change to its directory: that a
// name still leads to the inode it led to, and that a look at that entry
// still holds. Each change another process could make is made for real,
// between the look and the question, in a directory of its own.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/dos_services.h"
#include "platform/posix/entries/mounts.h"
#include "platform/posix/names/mount_changes.h"
#include "platform/posix/names/name_sets.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

struct Change {
  const char* what;
  std::function<void(const std::string& dir)> make;
  int holds;      // NameSetHolds afterwards
  int seenStill;  // SeenStill afterwards
};

// Names the case in a failure's message.
void PrintTo(const Change& change, std::ostream* out) { *out << change.what; }

void Touch(const std::string& path) {
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr) << path;
  fclose(file);
}

class NameSetsTest : public ::testing::TestWithParam<Change> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorv-sets-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(mkdir((dir + "/entry").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/other").c_str(), 0755), 0);
    fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override {
    if (fd >= 0) close(fd);
    chmod(dir.c_str(), 0755);
    nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  std::string dir;
  int fd = -1;
};

TEST_P(NameSetsTest, AChangeEndsWhatTheSetVouchedFor) {
  char actual[kMaxNameLength + 1];
  unsigned kept = 0;
  // The core raises what the user typed: the set finds the lower-case entry.
  ASSERT_EQ(CountCaseMatches(fd, "ENTRY", actual, &kept), 1);
  ASSERT_STREQ(actual, "entry");
  if (kept == 0) GTEST_SKIP() << "no name set is kept on this file system";
  ASSERT_NE(MountEpoch(), 0u) << "no mount notice: nothing is vouched for";
  EntryLook look;
  ASSERT_EQ(LookAtEntry(fd, "entry", &look), 0);
  KeepSeen(kept, "entry", look, MountEpoch());

  GetParam().make(dir);

  RefreshNameSets();
  EXPECT_EQ(NameSetHolds(kept, "entry"), GetParam().holds);
  EntryLook seen;
  int still = SeenStill(kept, "entry", &seen);
  EXPECT_EQ(still, GetParam().seenStill);
  if (still) {
    EXPECT_EQ(seen.st.st_ino, look.st.st_ino);
    EXPECT_EQ(seen.st.st_dev, look.st.st_dev);
    EXPECT_EQ(seen.st.st_mode, look.st.st_mode);
    EXPECT_EQ(seen.mountKnown, look.mountKnown);
    EXPECT_EQ(seen.mountRoot, look.mountRoot);
  }
}

const Change kChanges[] = {
    {"nothing", [](const std::string&) {}, 1, 1},
    // The walk of a listed directory changes what it holds, not its look.
    {"a file made inside it", [](const std::string& d) { Touch(d + "/entry/f"); }, 1, 1},
    {"its neighbour removed", [](const std::string& d) { rmdir((d + "/other").c_str()); }, 1, 1},
    {"the directory's own mode", [](const std::string& d) { chmod(d.c_str(), 0700); }, 1, 1},
    {"its mode", [](const std::string& d) { chmod((d + "/entry").c_str(), 0555); }, 1, 0},
    {"its times",
     [](const std::string& d) { utimensat(AT_FDCWD, (d + "/entry").c_str(), nullptr, 0); }, 1, 0},
    {"removed", [](const std::string& d) { rmdir((d + "/entry").c_str()); }, 0, 0},
    {"renamed away",
     [](const std::string& d) { rename((d + "/entry").c_str(), (d + "/x").c_str()); }, 0, 0},
    {"moved out of the directory",
     [](const std::string& d) { rename((d + "/entry").c_str(), (d + "/other/entry").c_str()); }, 0,
     0},
    {"replaced by its neighbour",
     [](const std::string& d) { rename((d + "/other").c_str(), (d + "/entry").c_str()); }, 0, 0},
    {"a case twin made", [](const std::string& d) { mkdir((d + "/ENTRY").c_str(), 0755); }, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Changes, NameSetsTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             if (isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
