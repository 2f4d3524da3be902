// Runs zorv's core on the in-memory volume and observes how it ends.
#ifndef ZORV_TESTS_SUPPORT_RUN_ZORV_H_
#define ZORV_TESTS_SUPPORT_RUN_ZORV_H_

#include <string>
#include <vector>

namespace memvol {

struct RunResult {
  int status;       // ZorvMain's result, or ProgramExit's argument
  bool exited;      // true when the run ended through ProgramExit
  std::string out;  // standard output bytes written during the run
  std::string err;  // standard error bytes written during the run
};

// Runs ZorvMain with `args` (args[0] is the program name) on Volume(), in
// a forked child that ProgramExit ends with _exit; the child's volume, as
// the run left it, then replaces this process's. A run that returns is
// checked for leaks when LeakSanitizer is linked. A leak, a crash or a
// child that ends without its report aborts this process with a message.
// Allocation faults set on the volume are armed for the run only. The
// volume is not reset.
RunResult RunZorv(const std::vector<std::string>& args);

}  // namespace memvol

#endif  // ZORV_TESTS_SUPPORT_RUN_ZORV_H_
