// Which live search a path lies below, and how much of a search spec is
// already known from the chain of nested searches: every byte of the path
// counts, so a path that differs anywhere, or ends early, is not taken for
// one below the deepest search.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/posix/names/search_table.h"
#include "walker/path_buffer.h"

namespace {

class SearchTableTest : public ::testing::Test {
 protected:
  // Three nested searches, as a walk of C:\T\AB\CD makes them.
  void SetUp() override {
    top = AddSearch("C:\\T\\*.*", 4, 0);
    middle = AddSearch("C:\\T\\AB\\*.*", 7, 4);
    deepest = AddSearch("C:\\T\\AB\\CD\\*.*", 10, 7);
  }
  void TearDown() override {
    EndSearch(deepest);
    EndSearch(middle);
    EndSearch(top);
  }

  // Returns which of the three holds `path` ("top", "middle", "deepest" or
  // "none") and the rest after its directory.
  std::string Holder(const char* path, std::string* rest) {
    const char* after = nullptr;
    Search* found = SearchHolding(path, &after);
    *rest = after != nullptr ? after : "";
    if (found == top) return "top";
    if (found == middle) return "middle";
    if (found == deepest) return "deepest";
    return found == nullptr ? "none" : "another";
  }

  Search* top = nullptr;
  Search* middle = nullptr;
  Search* deepest = nullptr;
};

TEST_F(SearchTableTest, APathIsHeldByTheDeepestSearchItLiesBelow) {
  struct Case {
    const char* path;
    const char* holder;
    const char* rest;
  };
  const Case kCases[] = {
      {"C:\\T\\AB\\CD\\F", "deepest", "\\F"},
      {"C:\\T\\AB\\CD/F", "deepest", "/F"},
      {"C:\\T\\AB\\CD", "middle", "\\CD"},         // the deepest's own directory
      {"C:\\T\\AB\\CDE", "middle", "\\CDE"},       // no separator after the deepest's
      {"C:\\T\\AB\\CX\\F", "middle", "\\CX\\F"},   // differs in the deepest's last byte
      {"C:\\T\\AX\\CD\\F", "top", "\\AX\\CD\\F"},  // differs in the middle of the chain
      {"C:\\T\\AB", "top", "\\AB"},                // ends inside the chain
      {"C:\\T", "none", ""},
      {"D:\\T\\AB\\CD\\F", "none", ""},
      {"C:\\T\\AB\\CD\\..\\F", "none", ""},  // a climb is never resolved below a search
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string rest;
    EXPECT_EQ(Holder(c.path, &rest), c.holder);
    EXPECT_EQ(rest, c.rest);
  }
}

// The chain's own string is the deepest search's directory: it lies below
// the search above it.
TEST_F(SearchTableTest, TheChainsOwnStringIsHeldByTheSearchAboveTheDeepest) {
  const char* dir = DeepestChainDir(deepest);
  ASSERT_NE(dir, nullptr);
  EXPECT_STREQ(dir, "C:\\T\\AB\\CD");
  std::string rest;
  EXPECT_EQ(Holder(dir, &rest), "middle");
  EXPECT_EQ(rest, "\\CD");
}

TEST_F(SearchTableTest, ASpecBelowTheChainIsScannedFromItsEnd) {
  struct Case {
    const char* spec;
    size_t start;
  };
  const Case kCases[] = {
      {"C:\\T\\AB\\CD\\E\\*.*", 10},
      {"C:\\T\\AB\\CD\\*.*", 10},
      {"C:\\T\\AB\\CX\\*.*", 2},  // one byte differs: nothing is known
      {"C:\\T\\AB\\CDE\\*.*", 2},
      {"C:\\T\\AB\\CD", 2},  // the chain itself, with no name after it
      {"C:\\T", 2},
      {"C:", 2},
      {"", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.spec);
    size_t length = 12345;
    EXPECT_EQ(ScanStartBelowChain(c.spec, &length), c.start);
    EXPECT_EQ(length, strlen(c.spec));
  }
}

// The core's own buffer is compared only from where it was written since
// the last look: searches started from it as a walk starts them, then a
// path whose middle changed must be held where the full comparison holds it.
class WatchedPathTest : public ::testing::Test {
 protected:
  void TearDown() override { EndAll(); }

  // Starts a search of the directory the buffer holds, as FindFirst does:
  // the search string is the buffer with a pattern, cut off again afterwards.
  Search* StartSearch() {
    size_t dirLength = path.Length();
    path.Append("\\*.*", 4);
    Search* search = StartSearchOf(path.Text(), dirLength);
    path.Truncate(dirLength);
    return search;
  }

  // Starts a search for `spec`, whose directory is its first `dirLength`
  // bytes.
  Search* StartSearchOf(const char* spec, size_t dirLength) {
    size_t length;
    size_t from = ScanStartBelowChain(spec, &length);
    Search* search = AddSearch(spec, dirLength, from > 2 ? from : 0);
    searches.push_back(search);
    return search;
  }

  void EndAll() {
    while (!searches.empty()) {
      EndSearch(searches.back());
      searches.pop_back();
    }
  }

  void Set(const std::string& text) {
    path.Truncate(0);
    path.Append(text.data(), text.size());
  }

  PathBuffer path;
  std::vector<Search*> searches;
};

TEST_F(WatchedPathTest, APathWhoseMiddleChangedIsHeldByTheSearchAboveTheChange) {
  Set("C:\\T");
  Search* top = StartSearch();
  path.AppendName("AB", 2);
  Search* middle = StartSearch();
  path.AppendName("CD", 2);
  Search* deepest = StartSearch();
  struct Case {
    size_t keep;       // bytes of C:\T\AB\CD\F kept
    const char* then;  // what is written after them
    Search* holder;
    size_t restAt;
    size_t scanStart;  // for the path with "\*.*" after it
  };
  const Case kCases[] = {
      {6, "X\\CD\\F", top, 4, 2},         // C:\T\AX\CD\F: the middle search's name
      {5, "AB\\CD\\F", deepest, 10, 10},  // the same bytes written again
      {9, "X\\F", middle, 7, 2},          // C:\T\AB\CX\F
      {0, "D:\\T\\AB\\CD\\F", nullptr, 0, 2},
      {10, "\\..\\F", nullptr, 0, 10},  // C:\T\AB\CD\..\F: a climb, refused later
      {7, "/CD\\F", middle, 7, 2},      // C:\T\AB/CD\F: a "/" after AB
  };
  for (const Case& c : kCases) {
    Set("C:\\T\\AB\\CD\\F");
    const char* rest = nullptr;
    // The look that the change below is measured from.
    ASSERT_EQ(SearchHolding(path.Text(), &rest), deepest);
    path.Truncate(c.keep);
    path.Append(c.then, strlen(c.then));
    SCOPED_TRACE(path.Text());
    rest = nullptr;
    EXPECT_EQ(SearchHolding(path.Text(), &rest), c.holder);
    if (c.holder != nullptr) {
      EXPECT_EQ(rest, path.Text() + c.restAt);
    }
    size_t length = 0;
    path.Append("\\*.*", 4);
    size_t start = ScanStartBelowChain(path.Text(), &length);
    EXPECT_EQ(length, strlen(path.Text()));
    EXPECT_EQ(start, c.scanStart);
  }
}

// The chain's bytes count as much as the buffer's: a search started for
// another string rewrites them under a buffer nobody wrote.
TEST_F(WatchedPathTest, AChainRebuiltFromAnotherPathIsComparedAgain) {
  Set("C:\\T\\AB");
  StartSearch();
  StartSearch();
  path.AppendName("F", 1);
  const char* rest = nullptr;
  ASSERT_NE(SearchHolding(path.Text(), &rest), nullptr);
  EndAll();
  // C:\X\YZ, the length of C:\T\AB, with the buffer still C:\T\AB\F.
  StartSearchOf("C:\\X\\YZ\\*.*", 7);
  rest = nullptr;
  EXPECT_EQ(SearchHolding(path.Text(), &rest), nullptr);
  size_t length = 0;
  EXPECT_EQ(ScanStartBelowChain(path.Text(), &length), 2u);
  EXPECT_EQ(length, path.Length());
}

// A run of edits, searches started and ended in a fixed pseudo-random order:
// after each, the buffer must be held exactly as a copy of its text, which
// the table compares in full.
TEST_F(WatchedPathTest, EveryEditGivesWhatAFullComparisonGives) {
  static const char* const kNames[] = {"A", "AB", "B", "..", ".", "C"};
  uint32_t state = 12345;
  auto next = [&state](uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  Set("C:\\R");
  for (int step = 0; step < 20000; ++step) {
    switch (next(9)) {
      case 0:
      case 1: {
        const char* name = kNames[next(6)];
        if (path.Length() < 40) path.AppendName(name, strlen(name));
        break;
      }
      case 2:
        if (path.Length() > 2) path.Truncate(2 + next(static_cast<uint32_t>(path.Length() - 2)));
        break;
      case 3: {
        // One byte in the middle rewritten, the length kept.
        if (path.Length() <= 3) break;
        size_t at = 3 + next(static_cast<uint32_t>(path.Length() - 3));
        std::string tail = std::string(path.Text() + at);
        tail[0] = "AB\\/."[next(5)];
        path.Truncate(at);
        path.Append(tail.data(), tail.size());
        break;
      }
      case 4:
      case 5:
        if (searches.size() < 12) StartSearch();
        break;
      case 6:
        if (!searches.empty()) {
          size_t which = next(static_cast<uint32_t>(searches.size()));
          EndSearch(searches[which]);
          searches.erase(searches.begin() + static_cast<long>(which));
        }
        break;
      case 7: {
        // A search for another string: a listed directory's, say.
        if (searches.size() >= 12) break;
        std::string other = "C:\\R";
        for (uint32_t n = next(4); n > 0; --n) other += std::string("\\") + kNames[next(6)];
        size_t dirLength = other.size();
        other += "\\*.*";
        StartSearchOf(other.c_str(), dirLength);
        break;
      }
      default:
        Set(std::string(path.Text()));
        break;
    }
    std::string copy = path.Text();
    SCOPED_TRACE(copy);
    const char* copyRest = nullptr;
    const char* rest = nullptr;
    Search* copyHolder = SearchHolding(copy.c_str(), &copyRest);
    Search* holder = SearchHolding(path.Text(), &rest);
    ASSERT_EQ(holder, copyHolder) << "step " << step;
    if (holder != nullptr) {
      ASSERT_EQ(rest - path.Text(), copyRest - copy.c_str());
    }
    size_t copyLength = 0;
    size_t length = 0;
    ASSERT_EQ(ScanStartBelowChain(path.Text(), &length),
              ScanStartBelowChain(copy.c_str(), &copyLength));
    ASSERT_EQ(length, copyLength);
  }
}

}  // namespace
