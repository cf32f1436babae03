// Every character of code page 932, both ways, against the hashes iconv's CP932 gives on Linux
// (tests/platform/cp932_table_hashes.h): the Windows layer must give the same bytes.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/platform/cp932_table_hashes.h"
#include "tests/support/cp932_table.h"

namespace tav1::test {
namespace {

TEST(Cp932TableTest, ReadingEveryByteAndPairGivesIconvsUnits) {
  const Cp932BlockHashes hashes = Cp932ReadingHashes();
  for (size_t first = 0; first < hashes.size(); ++first) {
    EXPECT_EQ(hashes[first], kCp932ReadingHashes[first])
        << "bytes starting with 0x" << std::hex << first;
  }
}

TEST(Cp932TableTest, WritingEveryUnitGivesIconvsBytes) {
  const Cp932BlockHashes hashes = Cp932WritingHashes();
  for (size_t block = 0; block < hashes.size(); ++block) {
    EXPECT_EQ(hashes[block], kCp932WritingHashes[block])
        << "units U+" << std::hex << block * 256 << " to U+" << block * 256 + 255;
  }
}

}  // namespace
}  // namespace tav1::test
