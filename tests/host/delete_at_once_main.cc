// The host zorv with every file deleted at once, none handed to a thread:
// the end-to-end tests run on it too, so that both paths pass them.
#include "app/zorv_main.h"
#include "platform/posix/system_calls.h"

int main(int argc, char** argv) {
  zorvDeleteAtOnce = 1;
  return ZorvMain(argc, argv);
}
