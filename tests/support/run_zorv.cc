#include "tests/support/run_zorv.h"

#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/zorv_main.h"
#include "platform/dos_services.h"
#include "tests/support/memory_volume.h"
#include "tests/support/volume_state.h"

// LeakSanitizer's entry point and the coverage counters of a libFuzzer
// build; null in a build that has neither.
extern "C" __attribute__((weak)) int __lsan_do_recoverable_leak_check();
extern "C" __attribute__((weak, visibility("hidden"))) uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((weak, visibility("hidden"))) uint8_t __stop___sancov_cntrs[];

namespace {

// The pipe to the parent while this process is a run's child, else -1.
int reportPipe = -1;

// What the child sends: this header, the volume's state, then the coverage
// counters.
struct Header {
  uint32_t magic;
  int32_t status;
  uint8_t exited;
  uint8_t leaked;
  uint64_t stateSize;
  uint64_t countersSize;
};
const uint32_t kMagic = 0x7A6F7276;

size_t CounterCount() {
  if (__start___sancov_cntrs == nullptr || __stop___sancov_cntrs == nullptr) return 0;
  return static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = write(fd, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Returns everything `fd` delivers up to its end.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

// Ends the child: a run that returned is checked for leaks, then the
// volume's state and the coverage go to the parent. _exit runs no
// destructor and no exit handler of the test process.
[[noreturn]] void FinishChild(int status, bool exited) {
  memvol::MemoryVolume& v = memvol::Volume();
  v.allocationArmed = false;
  bool leaked = !exited && __lsan_do_recoverable_leak_check != nullptr &&
                __lsan_do_recoverable_leak_check() != 0;
  std::string state = memvol::SaveVolumeState(v);
  Header header{kMagic, status, exited, leaked, state.size(), CounterCount()};
  bool sent = WriteAll(reportPipe, &header, sizeof header) &&
              WriteAll(reportPipe, state.data(), state.size()) &&
              WriteAll(reportPipe, __start___sancov_cntrs, header.countersSize);
  _exit(sent ? 0 : 1);
}

// Adds the child's coverage to this process's counters, where libFuzzer
// looks for it.
void MergeCoverage(const char* counters, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    unsigned sum = __start___sancov_cntrs[i] + static_cast<unsigned char>(counters[i]);
    __start___sancov_cntrs[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
}

[[noreturn]] void Broken(const char* what, int detail) {
  fprintf(stderr, "RunZorv: %s (%d)\n", what, detail);
  abort();
}

}  // namespace

void ProgramExit(int status) {
  if (reportPipe < 0) {
    // Only a run may end; anything else is a broken test.
    fprintf(stderr, "ProgramExit(%d) outside RunZorv\n", status);
    abort();
  }
  FinishChild(status, true);
}

// Called by the malloc wrapper, when it is linked: returns true when this
// allocation is to fail.
extern "C" bool MemvolAllocationFails() {
  memvol::MemoryVolume& v = memvol::Volume();
  if (!v.allocationArmed) return false;
  long index = v.allocationsSeen++;
  if (v.failAllocationFrom < 0 || index < v.failAllocationFrom) return false;
  v.Log(memvol::Service::kAllocationFailed, "", static_cast<unsigned>(index), 1);
  return true;
}

namespace memvol {

RunResult RunZorv(const std::vector<std::string>& args) {
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  MemoryVolume& v = Volume();
  size_t outStart = v.out.size();
  size_t errStart = v.err.size();

  // The core runs in a child, so that ProgramExit can end it the way it
  // ends the program, from any depth, while this process carries on with
  // the state the child sends back.
  int fds[2];
  if (pipe(fds) != 0) Broken("no pipe", errno);
  fflush(nullptr);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) Broken("no fork", errno);
  if (child == 0) {
    close(fds[0]);
    // A parent killed by a timeout takes its run along.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    reportPipe = fds[1];
    // The counters go back as the run's own; the parent keeps the rest.
    if (CounterCount() > 0) memset(__start___sancov_cntrs, 0, CounterCount());
    v.allocationsSeen = 0;
    v.allocationArmed = true;
    FinishChild(ZorvMain(static_cast<int>(copies.size()), argv.data()), false);
  }
  close(fds[1]);
  std::string report = ReadAll(fds[0]);
  close(fds[0]);
  int wait = 0;
  while (waitpid(child, &wait, 0) < 0) {
    if (errno != EINTR) Broken("lost the run's process", errno);
  }
  if (WIFSIGNALED(wait)) Broken("the run died of a signal", WTERMSIG(wait));
  if (!WIFEXITED(wait) || WEXITSTATUS(wait) != 0) Broken("the run failed", WEXITSTATUS(wait));

  Header header;
  if (report.size() < sizeof header)
    Broken("the run's report is cut short", static_cast<int>(report.size()));
  memcpy(&header, report.data(), sizeof header);
  if (header.magic != kMagic || header.countersSize != CounterCount() ||
      report.size() != sizeof header + header.stateSize + header.countersSize) {
    Broken("the run's report is malformed", static_cast<int>(report.size()));
  }
  if (!LoadVolumeState(report.substr(sizeof header, header.stateSize), &v)) {
    Broken("the run's volume state is malformed", static_cast<int>(header.stateSize));
  }
  MergeCoverage(report.data() + sizeof header + header.stateSize, header.countersSize);
  if (header.leaked) Broken("the run returned and leaked, as reported above", header.status);
  return RunResult{header.status, header.exited != 0, v.out.substr(outStart),
                   v.err.substr(errStart)};
}

}  // namespace memvol
