// Comparing whole files in the jwwmemo tests: a mismatch names the first differing offset
// and shows the bytes around it instead of printing thousands of bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/bytes.h"

namespace tav1::test {

inline ::testing::AssertionResult SameBytes(const std::string& actual,
                                            const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto firstDifference =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
      actual.begin();
  const size_t from = firstDifference < 16 ? 0 : static_cast<size_t>(firstDifference) - 16;
  return ::testing::AssertionFailure()
         << "first difference at byte " << firstDifference << " (" << actual.size() << " bytes, "
         << expected.size() << " expected)\n  actual from byte " << from << ":   "
         << Hex(actual.substr(std::min(from, actual.size())), 48) << "\n  expected from byte "
         << from << ": " << Hex(expected.substr(std::min(from, expected.size())), 48);
}

}  // namespace tav1::test
