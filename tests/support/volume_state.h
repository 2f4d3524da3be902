// The whole state of an in-memory volume as bytes, so that a run in a
// forked child can hand back what it left: entries, searches, keys, console
// bytes, the call log, faults and allocation counts.
#ifndef ZORV_TESTS_SUPPORT_VOLUME_STATE_H_
#define ZORV_TESTS_SUPPORT_VOLUME_STATE_H_

#include <string>

#include "tests/support/memory_volume.h"

namespace memvol {

// Returns every member of `volume` as bytes for LoadVolumeState.
std::string SaveVolumeState(const MemoryVolume& volume);

// Replaces `*volume` with the state that `bytes` (from SaveVolumeState)
// hold. Returns false, leaving `*volume` unchanged, when they are cut
// short or malformed.
bool LoadVolumeState(const std::string& bytes, MemoryVolume* volume);

}  // namespace memvol

#endif  // ZORV_TESTS_SUPPORT_VOLUME_STATE_H_
