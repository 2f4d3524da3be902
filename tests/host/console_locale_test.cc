// Which locale categories the console takes from the environment: the
// character set and the messages, and nothing that could change how a
// number or a date is written.
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/posix/console/console_locale.h"

extern char** environ;

namespace {

// Leaves LANG as the one locale setting, so every category would follow it.
void OnlyLang(const char* locale) {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (strncmp(*entry, "LC_", 3) == 0 || strncmp(*entry, "LOCPATH=", 8) == 0)
      names.emplace_back(*entry, strcspn(*entry, "="));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
  setenv("LANG", locale, 1);
}

}  // namespace

TEST(ConsoleLocale, TakesTheCharacterSetAndTheMessagesAndNothingElse) {
  OnlyLang("C.UTF-8");
  InitConsoleLocale();
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C.UTF-8");
  EXPECT_STREQ(setlocale(LC_MESSAGES, nullptr), "C.UTF-8");
  struct Category {
    int id;
    const char* name;
  } const untouched[] = {
      {LC_NUMERIC, "LC_NUMERIC"},
      {LC_TIME, "LC_TIME"},
      {LC_COLLATE, "LC_COLLATE"},
      {LC_MONETARY, "LC_MONETARY"},
      {LC_PAPER, "LC_PAPER"},
      {LC_NAME, "LC_NAME"},
      {LC_ADDRESS, "LC_ADDRESS"},
      {LC_TELEPHONE, "LC_TELEPHONE"},
      {LC_MEASUREMENT, "LC_MEASUREMENT"},
      {LC_IDENTIFICATION, "LC_IDENTIFICATION"},
  };
  for (const Category& category : untouched)
    EXPECT_STREQ(setlocale(category.id, nullptr), "C") << category.name;
}
