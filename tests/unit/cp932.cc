#include "tests/unit/cp932.h"

#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// Converts with iconv; a byte it cannot convert is replaced by what `bad`
// returns for it, and conversion goes on after it.
template <typename OnBad>
std::string Convert(const char* to, const char* from, const std::string& text, OnBad bad) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    fprintf(stderr, "iconv cannot convert %s to %s\n", from, to);
    abort();
  }
  std::string result;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char buffer[256];
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    result.append(buffer, out - buffer);
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    result += bad(static_cast<unsigned char>(*in));
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return result;
}

}  // namespace

std::string Utf8FromCp932(const std::string& cp932) {
  return Convert("UTF-8", "CP932", cp932, [](unsigned char byte) {
    char hex[8];
    snprintf(hex, sizeof hex, "<%02X>", byte);
    return std::string(hex);
  });
}

std::string Cp932FromUtf8(const std::string& utf8) {
  return Convert("CP932", "UTF-8", utf8, [&utf8](unsigned char) -> std::string {
    fprintf(stderr, "no CP932 form in \"%s\"\n", utf8.c_str());
    abort();
  });
}
