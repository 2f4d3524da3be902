#include "platform/posix/names/host_failure.h"

#include <errno.h>

#include "platform/dos_services.h"

static int lastFailure = 0;
static int lastIsListing = 0;

// A placed listing failure keeps its errno in the low bits and the count of
// names above plus one in the rest; errno values are far below 1 << 12.
static const int kErrorBits = 12;
static const int kErrorMask = (1 << kErrorBits) - 1;
static const size_t kMostNamesPlaced = (static_cast<size_t>(1) << (30 - kErrorBits)) - 1;

void NoteFailure(int reason) {
  lastFailure = reason;
  lastIsListing = 0;
}

void NoteListingFailure(int error) {
  NoteFailure(error);
  lastIsListing = error != ENOENT && error > 0 && error <= kErrorMask;
}

void PlaceListingFailure(size_t namesAbove) {
  if (!lastIsListing || namesAbove >= kMostNamesPlaced) return;
  lastFailure |= static_cast<int>(namesAbove + 1) << kErrorBits;
  lastIsListing = 0;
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

int LastFailureIsGone() { return lastFailure == ENOENT; }

int LastFailure() { return lastFailure; }
