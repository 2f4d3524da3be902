// strtok as the C library defines it: one hidden position, skip leading
// delimiters, cut the token with a NUL.
#include <string.h>

static char* next;

static int IsDelimiter(char byte, const char* delimiters) {
  for (; *delimiters != '\0'; ++delimiters) {
    if (*delimiters == byte) return 1;
  }
  return 0;
}

extern "C" char* strtok(char* text, const char* delimiters) {
  if (text == nullptr) text = next;
  if (text == nullptr) return nullptr;
  while (*text != '\0' && IsDelimiter(*text, delimiters)) ++text;
  if (*text == '\0') {
    next = nullptr;
    return nullptr;
  }
  char* token = text;
  while (*text != '\0' && !IsDelimiter(*text, delimiters)) ++text;
  if (*text != '\0') {
    *text = '\0';
    next = text + 1;
  } else {
    next = nullptr;
  }
  return token;
}
