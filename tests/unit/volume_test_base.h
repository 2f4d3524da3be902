// The fixture every unit test starts from: a fresh in-memory volume.
#ifndef ZORV_TESTS_UNIT_VOLUME_TEST_BASE_H_
#define ZORV_TESTS_UNIT_VOLUME_TEST_BASE_H_

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/memory_volume.h"
#include "tests/support/run_zorv.h"
#include "tests/unit/cp932.h"

// The abort notice of the drive question and the quit key, as UTF-8.
const char* const kAbortedUtf8 = "\n処理を中断しました";

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { memvol::Volume().Reset(); }

  memvol::MemoryVolume& volume() { return memvol::Volume(); }

  // Builds the tree or fails the test.
  void Build(const std::string& description) {
    ASSERT_TRUE(volume().Build(description)) << description;
  }

  // Returns the log lines of the calls that can change the volume, with
  // SetAttributes' new byte in hex: "SetAttributes C:\A\F 23".
  static std::vector<std::string> Changes() {
    using memvol::Service;
    std::vector<std::string> changes;
    for (const memvol::ServiceCall& call : memvol::Volume().Calls()) {
      if (call.service == Service::kSetAttributes) {
        char hex[8];
        snprintf(hex, sizeof hex, " %02X", call.value);
        changes.push_back(call.Text() + hex);
      } else if (call.service == Service::kDeleteFile ||
                 call.service == Service::kRemoveDirectory) {
        changes.push_back(call.Text());
      }
    }
    return changes;
  }
};

#endif  // ZORV_TESTS_UNIT_VOLUME_TEST_BASE_H_
