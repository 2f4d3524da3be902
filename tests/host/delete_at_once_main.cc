// The host zorv with every file deleted at once, none handed to a thread:
// it may run on one CPU only, as far as it can tell. The end-to-end tests
// run on it too, so that both paths pass them.
#include "app/zorv_main.h"
#include "platform/posix/system_calls.h"

namespace {
long OneCpu() { return 1; }
}  // namespace

int main(int argc, char** argv) {
  zorvSystemCalls.cpus_allowed = OneCpu;
  return ZorvMain(argc, argv);
}
