#include "platform/posix/entries/names_after.h"

long NamesAfter(const Search* search) {
  long after = static_cast<long>(search->recordsAfter);
  return after < kNamesCountedAhead ? after : kNamesCountedAhead;
}
