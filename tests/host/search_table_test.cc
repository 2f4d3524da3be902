// Which live search a path lies below, and how much of a search spec is
// already known from the chain of nested searches: every byte of the path
// counts, so a path that differs anywhere, or ends early, is not taken for
// one below the deepest search.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "platform/posix/names/search_table.h"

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

}  // namespace
