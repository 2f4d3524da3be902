// How ZORV_PROGRESS_DELAY is read: a plain decimal number of milliseconds,
// and the default for anything else.
#include <limits.h>

#include "gtest/gtest.h"
#include "platform/posix/console/progress_line.h"

TEST(ProgressDelay, PlainDecimalNumbersAreTaken) {
  struct Case {
    const char* setting;
    long delayMs;
  } cases[] = {
      {"0", 0}, {"1", 1}, {"250", 250}, {"007", 7}, {"1000", 1000}, {"86400000", 86400000},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressDelayMs(c.setting), c.delayMs) << c.setting;
}

TEST(ProgressDelay, AnythingElseKeepsTheDefault) {
  const char* const settings[] = {nullptr, "",    "abc", "-1",  "+5",   " 5",  "5 ",
                                  "0x10",  "1e3", "2.5", "5ms", "１０", "5\n", "\t0"};
  for (const char* setting : settings) {
    EXPECT_EQ(ProgressDelayMs(setting), kDefaultProgressDelayMs) << (setting ? setting : "null");
  }
}

TEST(ProgressDelay, TooLargeANumberIsTheLongestDelay) {
  EXPECT_EQ(ProgressDelayMs("99999999999999999999999999"), LONG_MAX);
  EXPECT_EQ(ProgressDelayMs("9223372036854775807"), LONG_MAX);
  EXPECT_EQ(ProgressDelayMs("9223372036854775806"), LONG_MAX - 1);
}
