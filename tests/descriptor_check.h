// A test fixture that fails a test which leaves a file open: the window
// stays open for hours, so a descriptor lost on an error path adds up.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace velmora::testing {

class NoFileLeftOpen : public ::testing::Test {
 protected:
  void SetUp() override { openAtStart_ = OpenFiles(); }
  void TearDown() override { EXPECT_EQ(OpenFiles(), openAtStart_) << "a file was left open"; }

 private:
  std::vector<std::string> openAtStart_;
};

}  // namespace velmora::testing
