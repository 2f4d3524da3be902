#include "platform/posix/entries/host_failure.h"

#include <errno.h>

#include "platform/dos_services.h"

static int lastFailure = 0;

void NoteFailure(int reason) { lastFailure = reason; }

int NoteErrnoIsGone() {
  lastFailure = errno;
  return LastFailureIsGone();
}

int LastFailureIsGone() { return lastFailure == ENOENT; }

int LastFailure() { return lastFailure; }
