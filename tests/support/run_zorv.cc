#include "tests/support/run_zorv.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/zorv_main.h"
#include "platform/dos_services.h"
#include "tests/support/memory_volume.h"
#include "tests/support/runner.h"
#include "tests/support/volume_state.h"

// LeakSanitizer's entry point, the counting malloc and the coverage
// counters of a libFuzzer build; null in a build without them.
extern "C" __attribute__((weak)) int __lsan_do_recoverable_leak_check();
extern "C" __attribute__((weak)) void* __wrap_malloc(size_t size);
extern "C" __attribute__((weak, visibility("hidden"))) uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((weak, visibility("hidden"))) uint8_t __stop___sancov_cntrs[];

namespace {

// The pipe to the parent while this process is a run's child, else -1.
int reportPipe = -1;
// The blocks the run took from malloc and has not freed.
long blocksHeld = 0;

// What the child reports: this header, the volume's state, then the
// coverage counters.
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

// Ends the child: a run that returned is checked for leaks, then the
// volume's state and the coverage go to the parent. _exit runs no
// destructor and no exit handler of the test process.
[[noreturn]] void FinishChild(int status, bool exited) {
  memvol::MemoryVolume& v = memvol::Volume();
  v.allocationArmed = false;
  // A run that freed every block it took can leave none; a leak search
  // reads the whole process, which takes a while.
  bool mayLeak = !exited && (__wrap_malloc == nullptr || blocksHeld != 0);
  bool leaked = mayLeak && __lsan_do_recoverable_leak_check != nullptr &&
                __lsan_do_recoverable_leak_check() != 0;
  std::string state = memvol::SaveVolumeState(v);
  Header header{kMagic, status, exited, leaked, state.size(), CounterCount()};
  bool sent = memvol::WriteAll(reportPipe, &header, sizeof header) &&
              memvol::WriteAll(reportPipe, state.data(), state.size()) &&
              memvol::WriteAll(reportPipe, __start___sancov_cntrs, header.countersSize);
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

void AppendNumber(std::string* bytes, uint64_t value) {
  bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Takes a number from the front of `bytes`; false when too few are left.
bool TakeNumber(std::string* bytes, uint64_t* value) {
  if (bytes->size() < sizeof *value) return false;
  memcpy(value, bytes->data(), sizeof *value);
  bytes->erase(0, sizeof *value);
  return true;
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

// Called by the counting malloc and free, when they are linked.
extern "C" void MemvolBlocksChanged(int change) {
  if (memvol::Volume().allocationArmed) blocksHeld += change;
}

namespace memvol {

// The request is the argument count, each argument's size and bytes, then
// the volume's state.
void RunChild(std::string request, int reportFd) {
  reportPipe = reportFd;
  // The counters go back as the run's own.
  if (CounterCount() > 0) memset(__start___sancov_cntrs, 0, CounterCount());
  uint64_t count = 0;
  std::vector<std::string> args;
  bool ok = TakeNumber(&request, &count);
  for (uint64_t i = 0; ok && i < count; ++i) {
    uint64_t size = 0;
    ok = TakeNumber(&request, &size) && size <= request.size();
    if (!ok) break;
    args.push_back(request.substr(0, size));
    request.erase(0, size);
  }
  MemoryVolume& v = Volume();
  if (!ok || !LoadVolumeState(request, &v)) _exit(3);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  v.allocationsSeen = 0;
  v.allocationArmed = true;
  blocksHeld = 0;
  FinishChild(ZorvMain(static_cast<int>(args.size()), argv.data()), false);
}

RunResult RunZorv(const std::vector<std::string>& args) {
  MemoryVolume& v = Volume();
  size_t outStart = v.out.size();
  size_t errStart = v.err.size();

  // The core runs in a child, so that ProgramExit can end it the way it
  // ends the program, from any depth, while this process carries on with
  // the state the child reports.
  std::string request;
  AppendNumber(&request, args.size());
  for (const std::string& arg : args) {
    AppendNumber(&request, arg.size());
    request += arg;
  }
  request += SaveVolumeState(v);
  int wait = 0;
  std::string report;
  RunInChild(request, &wait, &report);
  if (WIFSIGNALED(wait)) Broken("the run died of a signal", WTERMSIG(wait));
  if (!WIFEXITED(wait) || WEXITSTATUS(wait) != 0) Broken("the run failed", WEXITSTATUS(wait));

  Header header;
  if (report.size() < sizeof header) {
    Broken("the run's report is cut short", static_cast<int>(report.size()));
  }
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
