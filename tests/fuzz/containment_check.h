// The fuzz targets' oracle: after a run on the in-memory volume, every
// change zorv made lies inside a directory the command line named, nothing
// below a named drive root changed before that drive's question was
// answered Y, and an entry whose name DOS's search passes over (a damaged
// name) stays as it was, with all it holds.
#ifndef ZORV_TESTS_FUZZ_CONTAINMENT_CHECK_H_
#define ZORV_TESTS_FUZZ_CONTAINMENT_CHECK_H_

#include <string>
#include <vector>

#include "tests/support/memory_volume.h"

namespace fuzz {

// Returns an empty string when the run logged in `after` kept to the
// directories named in `args` as resolved on `before` (the volume as it was
// before the run); otherwise a description of the first violation.
std::string CheckContainment(const memvol::MemoryVolume& before, const memvol::MemoryVolume& after,
                             const std::vector<std::string>& args);

// Runs zorv with `args` on the volume and aborts, naming the violation,
// when CheckContainment or CheckStatus (tests/fuzz/status_check.h) finds
// one; then resets the volume.
void RunContained(const std::vector<std::string>& args);

}  // namespace fuzz

#endif  // ZORV_TESTS_FUZZ_CONTAINMENT_CHECK_H_
