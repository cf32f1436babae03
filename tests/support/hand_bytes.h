// File bytes written out by hand from the format's rules, for every test that builds a drawing
// or checks one byte for byte. Nothing here uses the project's own archive or writer, so that
// the program is checked against the format rather than against itself.
//
// Two ways to compose the same pieces:
//   Bytes({0xFF, 0xFF}) + Word(1) + Word(8) + "CDataSen"         strings, for short expectations
//   ByteWriter().NewClass("CDataSen").DWord(9).Str("b").str()    a chain, for whole records
// and, built from them, a drawing header laid out block by block (BuildHeader) and whole small
// drawings (DrawingBytes). Hex and SameBytes show byte strings readably in failure messages.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tav1::test {

// ---- Pieces as byte strings ----

std::string Bytes(std::initializer_list<unsigned> values);  // each value's low byte
std::string Word(uint16_t value);                           // little-endian
std::string DWord(uint32_t value);                          // little-endian
std::string DoubleBits(uint64_t bits);                      // a double's 8 bytes, low first
std::string Double(double value);
// A string with the shortest length prefix: one byte below 255; FF and a WORD below 0xFFFE;
// else FF FF FF and a DWORD.
std::string Str(std::string_view text);
// A new-class tag: FF FF, the schema WORD, the name's length WORD and the name.
std::string NewClassTag(std::string_view name, uint16_t schema = 1);
// A reference to class number `index` already seen in the archive: 8000 | index as a WORD.
std::string ClassRef(uint16_t index);
std::string Repeat(std::string_view piece, size_t times);

// "FF FE 00 41"; long strings are cut after `limit` bytes with the total length added.
std::string Hex(std::string_view bytes, size_t limit = 64);

// Whole files compared: a mismatch names the first differing offset and shows the bytes around
// it instead of printing thousands of bytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// ---- The same pieces as a chain ----

class ByteWriter {
 public:
  ByteWriter& Byte(uint8_t value) { return Raw(std::string(1, static_cast<char>(value))); }
  ByteWriter& Word(uint16_t value) { return Raw(test::Word(value)); }
  ByteWriter& DWord(uint32_t value) { return Raw(test::DWord(value)); }
  ByteWriter& DoubleBits(uint64_t bits) { return Raw(test::DoubleBits(bits)); }
  ByteWriter& Double(double value) { return Raw(test::Double(value)); }
  ByteWriter& Str(std::string_view text) { return Raw(test::Str(text)); }
  ByteWriter& NewClass(std::string_view name) { return Raw(NewClassTag(name)); }
  ByteWriter& Raw(std::string_view bytes) {
    m_bytes.append(bytes);
    return *this;
  }

  size_t size() const { return m_bytes.size(); }
  const std::string& str() const { return m_bytes; }
  operator const std::string&() const { return m_bytes; }

 private:
  std::string m_bytes;
};

// ---- The drawing header ----

// A header record for one version. Every scalar carries its own running number n (counted
// from 1 after the memo): a DWORD holds n, a double n + 0.25, so a value that lands in the
// wrong member or place shows which item it was. A zeroed header holds zero in every scalar
// instead, as a drawing fresh from a program with nothing set would.
struct HeaderRecipe {
  uint32_t version = 420;
  std::string magic = "JwwData.";
  std::string memo;
  std::optional<std::string> memoField;  // the memo's prefix and bytes as given, canonical or not
  std::string strings;                   // every name of blocks 14, 15, 34 and 36
  std::optional<uint32_t> reserved;      // all fifteen reserved DWORDs; numbered when absent
  bool zeroed = false;

  HeaderRecipe& WithVersion(uint32_t value) { return version = value, *this; }
  HeaderRecipe& WithMagic(std::string value) { return magic = std::move(value), *this; }
  HeaderRecipe& WithMemo(std::string value) { return memo = std::move(value), *this; }
  HeaderRecipe& WithMemoField(std::string value) { return memoField = std::move(value), *this; }
  HeaderRecipe& WithStrings(std::string value) { return strings = std::move(value), *this; }
  HeaderRecipe& WithReserved(uint32_t value) { return reserved = value, *this; }
  HeaderRecipe& Zeroed() { return zeroed = true, *this; }
};

inline HeaderRecipe Header(uint32_t version) { return HeaderRecipe().WithVersion(version); }

struct HeaderBytes {
  std::string bytes;
  std::array<bool, 39> present{};
  std::array<size_t, 39> offset{};         // where each present block starts
  std::array<uint32_t, 39> firstNumber{};  // running number of its first scalar
};

inline double NumberedDouble(uint32_t n) { return n + 0.25; }

HeaderBytes BuildHeader(const HeaderRecipe& recipe);

// ---- Whole drawings ----

// The memo string starts right after the 8 magic bytes and the 4-byte version.
inline constexpr size_t kMemoOffset = 12;

// The zeroed header of `version` with the memo stored as `memoField` (a prefix and the memo's
// bytes, canonical or not).
std::string ZeroHeader(uint32_t version, const std::string& memoField);

// A small drawing: a zeroed header, then all-zero lines and empty block definitions.
struct HandDrawing {
  uint32_t version = 200;
  std::string memo{};  // Shift_JIS
  int lines = 0;       // all-zero CDataSen elements of the entity list
  int blocks = 0;      // empty, unnamed CDataList elements of the block-definition list
};

// The file: header, entity list, block-definition list.
std::string DrawingBytes(const HandDrawing& drawing);

// The file with its memo stored under `memoField` (a prefix and the memo's bytes) instead of
// the shortest prefix.
std::string DrawingBytesWithMemoField(const HandDrawing& drawing, const std::string& memoField);

// The bytes of a drawing file whose memo `oldMemo` (stored with the shortest prefix) is replaced
// by `newMemo`, all else kept: what a rewrite must leave. A file that does not hold `oldMemo`
// there fails the calling test.
std::string WithMemo(const std::string& fileBytes, const std::string& oldMemo,
                     const std::string& newMemo);

}  // namespace tav1::test
