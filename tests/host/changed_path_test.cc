// The host acts on the entry the path names, though it compares the core's
// path buffer with its searches' directories only where the buffer was
// written since: a path whose middle changed between two services, while
// the searches of the old one are live, leads to the new path's file.
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "walker/path_buffer.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class ChangedPathTest : public ::testing::Test {
 protected:
  // One drive for the whole process: the host maps its drives once.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/zorv-changed-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    drive = pattern;
    setenv("ZORV_DRIVE_C", drive.c_str(), 1);
  }
  static void TearDownTestSuite() { nftw(drive.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

  // Makes the directories and the file F of each of `dirs` below the drive.
  void Build(std::initializer_list<std::string> dirs) {
    for (const std::string& dir : dirs) {
      std::string at = drive;
      size_t from = 0;
      while (from < dir.size()) {
        size_t end = dir.find('/', from);
        if (end == std::string::npos) end = dir.size();
        at += "/" + dir.substr(from, end - from);
        mkdir(at.c_str(), 0755);
        from = end + 1;
      }
      FILE* file = fopen((at + "/F").c_str(), "w");
      ASSERT_NE(file, nullptr) << at;
      fclose(file);
    }
  }

  // Starts a search of the directory the buffer holds, as the walk does,
  // and keeps it live.
  void StartSearch() {
    size_t dirLength = path.Length();
    path.Append("\\*.*", 4);
    records.emplace_back();
    ASSERT_EQ(FindFirst(path.Text(), nullptr, kSearchAttributes, &records.back()), 0)
        << path.Text();
    path.Truncate(dirLength);
  }

  // Reads every live search to its end, which ends it.
  void EndSearches() {
    for (size_t i = records.size(); i-- > 0;) {
      while (FindNext(&records[i]) == 0) {
      }
    }
    records.clear();
  }

  void Set(const char* text) {
    path.Truncate(0);
    path.Append(text, strlen(text));
  }

  static std::string drive;
  PathBuffer path;
  std::vector<FindRecord> records;
};

std::string ChangedPathTest::drive;

TEST_F(ChangedPathTest, ADeletionFollowsTheMiddleOfThePathThatChanged) {
  struct Case {
    const char* top;      // the tree's name on the drive
    size_t keep;          // bytes of C:\<top>\AB\CD\F kept
    const char* then;     // what is written after them
    const char* deleted;  // the file that must go; every other F stays
  };
  const Case kCases[] = {
      {"T1", 7, "X\\CD\\F", "T1/AX/CD"},           // C:\T1\AX\CD\F: the middle search's name
      {"T2", 10, "X\\F", "T2/AB/CX"},              // C:\T2\AB\CX\F: the deepest's name
      {"T3", 3, "T3\\AB\\CD\\F", "T3/AB/CD"},      // C:\T3, the same again below a rewritten top
      {"T4", 0, "C:\\T5\\AB\\CD\\F", "T5/AB/CD"},  // another tree, the same length
  };
  for (const Case& c : kCases) {
    std::string top = c.top;
    SCOPED_TRACE(top);
    Build({top + "/AB/CD", top + "/AX/CD", top + "/AB/CX", "T5/AB/CD"});
    Set(("C:\\" + top).c_str());
    StartSearch();
    path.AppendName("AB", 2);
    StartSearch();
    path.AppendName("CD", 2);
    StartSearch();
    path.AppendName("F", 1);
    // A look at the old path, which the change is then measured from.
    unsigned attr = 0;
    ASSERT_EQ(GetAttributes(path.Text(), nullptr, &attr), 0);
    path.Truncate(c.keep);
    path.Append(c.then, strlen(c.then));
    EXPECT_EQ(DeleteFile(path.Text(), nullptr), 0) << path.Text();
    EndSearches();
    for (const std::string& dir :
         {top + "/AB/CD", top + "/AX/CD", top + "/AB/CX", std::string("T5/AB/CD")}) {
      EXPECT_EQ(Exists(drive + "/" + dir + "/F"), dir != c.deleted) << dir;
    }
    nftw((drive + "/T5").c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
}

}  // namespace
