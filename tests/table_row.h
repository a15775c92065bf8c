// Tables of cases as parameterised tests: each row is a test of its own,
// named after its case, so ctest lists it and --gtest_filter runs it alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace velmora::testing {

// The row's name: its case's name field, each run of characters other than
// ASCII letters and digits made one underscore.
inline std::string TestNameOf(const std::string& text) {
  std::string name;
  bool gap = false;
  for (const char ch : text) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!plain) {
      gap = !name.empty();
      continue;
    }
    if (gap) name += '_';
    gap = false;
    name += ch;
  }
  return name;
}

template <typename Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info) {
  return TestNameOf(info.param.name);
}

}  // namespace velmora::testing
