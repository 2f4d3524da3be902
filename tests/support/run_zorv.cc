#include "tests/support/run_zorv.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "app/zorv_main.h"
#include "platform/dos_services.h"
#include "tests/support/memory_volume.h"

namespace {

jmp_buf* exitTarget = nullptr;
int exitStatus = 0;

}  // namespace

void ProgramExit(int status) {
  if (exitTarget == nullptr) {
    // Only a run may end; anything else is a broken test.
    fprintf(stderr, "ProgramExit(%d) outside RunZorv\n", status);
    abort();
  }
  exitStatus = status;
  longjmp(*exitTarget, 1);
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
  // Everything the run needs exists before setjmp and is not changed after,
  // so the longjmp finds it intact.
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  MemoryVolume& v = Volume();
  size_t outStart = v.out.size();
  size_t errStart = v.err.size();

  jmp_buf target;
  volatile int status = 0;
  volatile bool exited = false;
  exitTarget = &target;
  v.allocationsSeen = 0;
  v.allocationArmed = true;
  if (setjmp(target) == 0) {
    status = ZorvMain(static_cast<int>(copies.size()), argv.data());
  } else {
    status = exitStatus;
    exited = true;
  }
  v.allocationArmed = false;
  exitTarget = nullptr;
  return RunResult{status, exited, v.out.substr(outStart), v.err.substr(errStart)};
}

}  // namespace memvol
