// Conversions between the core's Shift-JIS (CP932) bytes and the UTF-8 the
// tests are written in.
#ifndef ZORV_TESTS_UNIT_CP932_H_
#define ZORV_TESTS_UNIT_CP932_H_

#include <string>

// Returns `cp932` as UTF-8; a byte that does not convert becomes "<XX>" (its
// hex value), so a comparison shows where the text went wrong.
std::string Utf8FromCp932(const std::string& cp932);

// Returns `utf8` as CP932 bytes; aborts the test binary when a character
// has no CP932 form (a typo in a test).
std::string Cp932FromUtf8(const std::string& utf8);

#endif  // ZORV_TESTS_UNIT_CP932_H_
