// The directory search of one directory: every entry the platform's search
// returns for "dir\pattern", one per Next.
#ifndef ZORV_WALKER_DIR_FINDER_H_
#define ZORV_WALKER_DIR_FINDER_H_

#include <stdint.h>

#include "platform/dos_services.h"

class DirFinder {
 public:
  // A `dir` that ends in a backslash is searched as it is (and so matches
  // nothing); otherwise the search is dir, a backslash and `pattern`.
  DirFinder(const char* dir, unsigned attributes, const char* pattern);
  ~DirFinder();

  // Returns the next entry, valid until the next call, or null at the end.
  FindRecord* Next();

 private:
  DirFinder(const DirFinder&) = delete;
  DirFinder& operator=(const DirFinder&) = delete;

  FindRecord record;
  int16_t first;
  int16_t ended;  // a search that ended is not asked again
  char* spec;
  uint16_t attributes;
};

#endif  // ZORV_WALKER_DIR_FINDER_H_
