// The whole of code page 932 through the platform's Shift_JIS layer, in hashes of blocks: one
// per first byte for reading (every single byte, every lead byte with each of the 256 bytes
// after it) and one per 256 units for writing (the exact conversion and the one with '?').
// The hashes iconv's CP932 gives on Linux are kept in tests/platform/cp932_table_hashes.h
// (written by scripts/cp932-table-hashes.sh), and every platform must give the same.
#pragma once

#include <array>
#include <cstdint>

namespace tav1::test {

using Cp932BlockHashes = std::array<uint64_t, 256>;

// Block b: the bytes starting with b, read as Shift_JIS.
Cp932BlockHashes Cp932ReadingHashes();
// Block b: the units b * 256 to b * 256 + 255 written as Shift_JIS (surrogates left out).
Cp932BlockHashes Cp932WritingHashes();

}  // namespace tav1::test
