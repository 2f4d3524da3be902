#include "platform/posix/names/host_failure.h"

#include <errno.h>

#include "platform/dos_services.h"

// The last failure a host service noted.
static struct {
  int reason;
  int isListing;  // a NoteListingFailure, not yet placed
} last = {0, 0};

// A placed listing failure keeps its errno in the low bits and the count of
// names above plus one in the rest; errno values are far below 1 << 12.
static const int kErrorBits = 12;
static const int kErrorMask = (1 << kErrorBits) - 1;
static const size_t kMostNamesPlaced = (static_cast<size_t>(1) << (30 - kErrorBits)) - 1;

void NoteFailure(int reason) {
  last.reason = reason;
  last.isListing = 0;
}

void NoteListingFailure(int error) {
  NoteFailure(error);
  last.isListing = error != ENOENT && error > 0 && error <= kErrorMask;
}

void PlaceListingFailure(size_t namesAbove) {
  if (!last.isListing || namesAbove >= kMostNamesPlaced) return;
  last.reason |= static_cast<int>(namesAbove + 1) << kErrorBits;
  last.isListing = 0;
}

int ReasonError(int reason, size_t* namesAbove) {
  *namesAbove = kNotPlaced;
  if (reason <= kErrorMask) return reason;
  *namesAbove = static_cast<size_t>(reason >> kErrorBits) - 1;
  return reason & kErrorMask;
}

int NoteErrnoIsGone() {
  NoteFailure(errno);
  return LastFailureIsGone();
}

int LastFailureIsGone() { return last.reason == ENOENT; }

int LastFailure() { return last.reason; }
