// The fixture every unit test starts from: a fresh in-memory volume.
#ifndef ZORV_TESTS_UNIT_VOLUME_TEST_BASE_H_
#define ZORV_TESTS_UNIT_VOLUME_TEST_BASE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/memory_volume.h"
#include "tests/support/run_zorv.h"
#include "tests/unit/cp932.h"

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { memvol::Volume().Reset(); }

  memvol::MemoryVolume& volume() { return memvol::Volume(); }

  // Builds the tree or fails the test.
  void Build(const std::string& description) {
    ASSERT_TRUE(volume().Build(description)) << description;
  }

  // Returns the log lines of the services that change the volume.
  std::vector<std::string> Changes() const {
    using memvol::Service;
    return memvol::Volume().CallTexts(
        {Service::kSetAttributes, Service::kDeleteFile, Service::kRemoveDirectory});
  }
};

#endif  // ZORV_TESTS_UNIT_VOLUME_TEST_BASE_H_
