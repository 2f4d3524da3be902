// Cuts a list string into tokens at any of a set of delimiter bytes, the way
// the C string tokenizer does. Only one splitter may hand out tokens at a
// time: the tokenizer's position is shared by the whole program.
#ifndef ZORV_WALKER_TOKEN_SPLITTER_H_
#define ZORV_WALKER_TOKEN_SPLITTER_H_

#include <stdint.h>

class TokenSplitter {
 public:
  TokenSplitter(const char* text, const char* delimiters);
  ~TokenSplitter();

  // Returns the next token, which the caller may change in place, or null
  // when none is left (and on every later call).
  char* Next();

 private:
  TokenSplitter(const TokenSplitter&) = delete;
  TokenSplitter& operator=(const TokenSplitter&) = delete;

  char* text;
  char* delimiters;
  int16_t first;
  int16_t done;  // strtok's position belongs to the last caller; stay ended
};

#endif  // ZORV_WALKER_TOKEN_SPLITTER_H_
