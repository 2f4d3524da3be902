// The runner: a helper process, forked before main while the test process
// is still small, that forks one child per run of the core. A fork costs
// in proportion to the memory the forking process has touched, and a
// fuzzer's grows by the minute; the runner's stays as it was.
#ifndef ZORV_TESTS_SUPPORT_RUNNER_H_
#define ZORV_TESTS_SUPPORT_RUNNER_H_

#include <stddef.h>

#include <string>

namespace memvol {

// Sends `request` to the runner, whose fresh child calls RunChild with it.
// Stores how the child ended (a waitpid status) and the bytes it wrote to
// its report pipe. Aborts this process with a message when the runner
// cannot be reached.
void RunInChild(const std::string& request, int* waitStatus, std::string* report);

// What a child of the runner does with a request: defined by the harness,
// it writes its report to `reportFd` and ends the process.
[[noreturn]] void RunChild(std::string request, int reportFd);

// Returns true when all `size` bytes went to `fd`.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace memvol

#endif  // ZORV_TESTS_SUPPORT_RUNNER_H_
