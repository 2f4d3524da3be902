// The fuzz targets' second oracle: a run that ends with status 0 leaves
// nothing at or below the named directories but what the keys and the
// options chose to keep.
#ifndef ZORV_TESTS_FUZZ_STATUS_CHECK_H_
#define ZORV_TESTS_FUZZ_STATUS_CHECK_H_

#include <string>
#include <vector>

#include "tests/support/memory_volume.h"
#include "tests/support/run_zorv.h"

namespace fuzz {

// Returns an empty string when `result` is no claim of success (status 1,
// an abort, a search that a fault ended early) or the claim holds for the
// run of `args` logged in `after` on the volume `before`; otherwise the
// first entry that stayed unchosen.
std::string CheckStatus(const memvol::MemoryVolume& before, const memvol::MemoryVolume& after,
                        const std::vector<std::string>& args, const memvol::RunResult& result);

}  // namespace fuzz

#endif  // ZORV_TESTS_FUZZ_STATUS_CHECK_H_
