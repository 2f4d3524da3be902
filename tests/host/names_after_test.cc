// How many names a search has still to return, counted as the search goes
// on: exactly, however the calls come, up to the most counted ahead.
#include "platform/posix/entries/names_after.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// A search's snapshot of `names` (records of a type byte, the name and its
// NUL), numbered `serial`, its cursor before the first record.
struct Snapshot {
  std::string records;
  Search search = {};

  Snapshot(unsigned serial, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      records += '\0';  // DT_UNKNOWN: a type byte of zero counts for nothing
      records += name;
      records += '\0';
    }
    search.serial = serial;
    search.snapshot = &records[0];
    search.snapshotUsed = records.size();
    search.recordsAfter = names.size();
  }

  // Moves the cursor past the next record, as returning it does.
  void Return() {
    search.cursor += strlen(search.snapshot + search.cursor + 1) + 2;
    --search.recordsAfter;
  }
};

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  // Names of one to four bytes, so no length stands for the others.
  for (int i = 0; i < count; ++i) names.push_back(std::to_string(i * 37 % 1000));
  return names;
}

TEST(NamesAfterTest, CountsWhatFollowsAtEveryStep) {
  for (int count : {1, 2, 15, 16, 17, 300, 1000, 2000}) {
    SCOPED_TRACE(std::to_string(count) + " names");
    Snapshot s(100 + count, Names(count));
    for (int returned = 1; returned <= count; ++returned) {
      s.Return();
      long left = count - returned;
      ASSERT_EQ(NamesAfter(&s.search), left < kNamesCountedAhead ? left : kNamesCountedAhead)
          << "after " << returned;
    }
  }
}

// Two searches in turn, as a walk goes down into a directory and comes back,
// and calls that skip records: each count is still that search's own.
TEST(NamesAfterTest, SearchesInTurnAndSkippedRecordsAreCountedRight) {
  Snapshot parent(7, Names(40));
  Snapshot child(8, Names(700));
  for (int round = 0; round < 10; ++round) {
    parent.Return();
    EXPECT_EQ(NamesAfter(&parent.search), 40 - (round + 1));
    for (int i = 0; i < 60; ++i) child.Return();
    long left = 700 - 60 * (round + 1);
    EXPECT_EQ(NamesAfter(&child.search), left < kNamesCountedAhead ? left : kNamesCountedAhead);
  }
}

}  // namespace
