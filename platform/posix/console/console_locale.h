// The host locale as the console sees it: which character set message text
// is converted to, and whether that set is Shift-JIS itself.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_LOCALE_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_LOCALE_H_

// Takes LC_CTYPE and LC_MESSAGES, and no other category, from the
// environment on the first call; later calls do nothing.
void InitConsoleLocale();

// Returns nonzero when the locale's character set is Shift-JIS (CP932 or one
// of its aliases), so message bytes need no conversion.
int LocaleIsShiftJis();

// Returns nonzero when the locale's character set is UTF-8 itself (not a
// plain ASCII locale, which the console also treats as UTF-8).
int LocaleIsUtf8();

// Returns the iconv name of the set message text is converted to: the
// locale's own, or "UTF-8" when the locale is plain ASCII.
const char* ConsoleCharset();

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_LOCALE_H_
