/*
 * Runs strtok over an owned copy, because strtok writes NULs into its text; the first Next passes
 * that copy, later ones null to continue.
 */
#include "walker/token_splitter.h"

#include <stdlib.h>
#include <string.h>

#include "walker/owned_string.h"

TokenSplitter::TokenSplitter(const char* text, const char* delimiters)
    : text(CopyString(text)), delimiters(CopyString(delimiters)), first(1), done(0) {}

TokenSplitter::~TokenSplitter() {
  free(text);
  free(delimiters);
}

char* TokenSplitter::Next() {
  if (done) return nullptr;
  char* token = strtok(first ? text : nullptr, delimiters);
  first = 0;
  if (token == nullptr) done = 1;
  return token;
}
