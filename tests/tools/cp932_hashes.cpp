// Writes tests/platform/cp932_table_hashes.h: the block hashes of code page 932 as this
// platform's Shift_JIS layer gives them. Run on Linux (iconv's CP932) through
// scripts/cp932-table-hashes.sh; the table test then holds every platform to them.
#include <cinttypes>
#include <cstdio>

#include "tests/support/cp932_table.h"

namespace {

void Print(const char* name, const tav1::test::Cp932BlockHashes& hashes) {
  std::printf("inline constexpr Cp932BlockHashes %s = {\n", name);
  for (size_t i = 0; i < hashes.size(); i += 3) {
    std::printf("   ");
    for (size_t j = i; j < i + 3 && j < hashes.size(); ++j) {
      std::printf(" 0x%016" PRIX64 "u,", hashes[j]);
    }
    std::printf("\n");
  }
  std::printf("};\n");
}

}  // namespace

int main() {
  std::printf(
      "// Written by scripts/cp932-table-hashes.sh from iconv's CP932 on Linux: the block "
      "hashes\n// of tests/support/cp932_table.h that every platform's Shift_JIS layer must "
      "give.\n#pragma once\n\n#include \"tests/support/cp932_table.h\"\n\n"
      "namespace tav1::test {\n\n");
  Print("kCp932ReadingHashes", tav1::test::Cp932ReadingHashes());
  std::printf("\n");
  Print("kCp932WritingHashes", tav1::test::Cp932WritingHashes());
  std::printf("\n}  // namespace tav1::test\n");
  return 0;
}
