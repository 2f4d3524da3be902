// The C string and memory functions the core calls, and the ones g++ emits
// for structure copies and clears. The walk calls the scans and copies for
// every entry, so they use the string instructions: one instruction and a
// count instead of a loop of them. The start-up code clears the direction
// flag, ES is DS, and every object lies below 64 KB, so SI, DI and CX hold
// the whole of each pointer and size.
#include <stdint.h>
#include <string.h>

extern "C" {

size_t strlen(const char* text) {
  const char* end = text;
  uint32_t count = 0xFFFF;
  asm volatile("repne scasb" : "+D"(end), "+c"(count) : "a"(0) : "memory", "cc");
  return static_cast<size_t>(end - text) - 1;
}

size_t strnlen(const char* text, size_t limit) {
  if (limit == 0) return 0;
  const char* end = text;
  uint8_t found;
  asm volatile("repne scasb" : "+D"(end), "+c"(limit), "=@ccz"(found) : "a"(0) : "memory");
  return static_cast<size_t>(end - text) - found;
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
  void* d = to;
  asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(size) : : "memory");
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
  void* d = to;
  asm volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(value) : "memory");
  return to;
}

}  // extern "C"
