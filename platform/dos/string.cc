// The C string and memory functions the core calls, and the ones g++ emits
// for structure copies and clears.
#include <string.h>

extern "C" {

size_t strlen(const char* text) {
  const char* end = text;
  while (*end != '\0') ++end;
  return static_cast<size_t>(end - text);
}

size_t strnlen(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

int strcmp(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return *x - *y;
}

char* strcat(char* text, const char* tail) {
  char* end = text + strlen(text);
  while ((*end++ = *tail++) != '\0') {
  }
  return text;
}

void* memcpy(void* to, const void* from, size_t size) {
  char* d = static_cast<char*>(to);
  const char* s = static_cast<const char*>(from);
  while (size-- != 0) *d++ = *s++;
  return to;
}

void* memmove(void* to, const void* from, size_t size) {
  char* d = static_cast<char*>(to);
  const char* s = static_cast<const char*>(from);
  if (d <= s) return memcpy(to, from, size);
  while (size-- != 0) d[size] = s[size];
  return to;
}

void* memset(void* to, int value, size_t size) {
  char* d = static_cast<char*>(to);
  while (size-- != 0) *d++ = static_cast<char>(value);
  return to;
}

}  // extern "C"
