// Expected file bytes written out by hand from the format's rules, independent of the
// project's own encoder: little-endian scalars pushed byte by byte, strings with the shortest
// prefix, and a whole drawing header laid out block by block from the header's block table.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tav1::test::hand {

class Bytes {
 public:
  Bytes& Byte(uint8_t value) {
    m_bytes.push_back(static_cast<char>(value));
    return *this;
  }
  Bytes& Word(uint16_t value) { return Byte(value & 0xFF).Byte(value >> 8); }
  Bytes& DWord(uint32_t value) {
    return Byte(value & 0xFF)
        .Byte((value >> 8) & 0xFF)
        .Byte((value >> 16) & 0xFF)
        .Byte(value >> 24);
  }
  Bytes& DoubleBits(uint64_t bits) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Bytes& Double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return DoubleBits(bits);
  }
  Bytes& Raw(std::string_view bytes) {
    m_bytes.append(bytes);
    return *this;
  }
  // Prefix: one byte below 255; FF and a WORD below 0xFFFE; else FF FF FF and a DWORD.
  Bytes& Str(std::string_view text) {
    const size_t n = text.size();
    if (n < 0xFF) {
      Byte(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
      Byte(0xFF).Word(static_cast<uint16_t>(n));
    } else {
      Byte(0xFF).Word(0xFFFF).DWord(static_cast<uint32_t>(n));
    }
    return Raw(text);
  }
  // A new-class tag: FF FF, schema 1, the name's length and bytes.
  Bytes& NewClass(std::string_view name) {
    return Word(0xFFFF).Word(0x0001).Word(static_cast<uint16_t>(name.size())).Raw(name);
  }

  size_t size() const { return m_bytes.size(); }
  const std::string& str() const { return m_bytes; }
  operator const std::string&() const { return m_bytes; }

 private:
  std::string m_bytes;
};

// A header record for one version. Every scalar carries its own running number n (counted
// from 1 after the memo): a DWORD holds n, a double n + 0.25, so a value that lands in the
// wrong member or place shows which item it was.
struct HeaderRecipe {
  uint32_t version = 420;
  std::string magic = "JwwData.";
  std::string memo;
  std::string strings;               // every name of blocks 14, 15, 34 and 36
  std::optional<uint32_t> reserved;  // all fifteen reserved DWORDs; numbered when absent

  HeaderRecipe& WithVersion(uint32_t value) { return version = value, *this; }
  HeaderRecipe& WithMagic(std::string value) { return magic = std::move(value), *this; }
  HeaderRecipe& WithMemo(std::string value) { return memo = std::move(value), *this; }
  HeaderRecipe& WithStrings(std::string value) { return strings = std::move(value), *this; }
  HeaderRecipe& WithReserved(uint32_t value) { return reserved = value, *this; }
};

inline HeaderRecipe Header(uint32_t version) { return HeaderRecipe().WithVersion(version); }

struct HeaderBytes {
  std::string bytes;
  std::array<bool, 39> present{};
  std::array<size_t, 39> offset{};         // where each present block starts
  std::array<uint32_t, 39> firstNumber{};  // running number of its first scalar
};

inline double NumberedDouble(uint32_t n) { return n + 0.25; }

inline HeaderBytes BuildHeader(const HeaderRecipe& recipe) {
  HeaderBytes out;
  Bytes b;
  uint32_t n = 0;
  int block = 0;
  auto begin = [&](int number) {
    block = number;
    out.present[block] = true;
    out.offset[block] = b.size();
    out.firstNumber[block] = n + 1;
  };
  auto dwords = [&](int count) {
    for (int i = 0; i < count; ++i) b.DWord(++n);
  };
  auto doubles = [&](int count) {
    for (int i = 0; i < count; ++i) b.Double(NumberedDouble(++n));
  };
  auto strings = [&](int count) {
    for (int i = 0; i < count; ++i) b.Str(recipe.strings);
  };
  auto reserved = [&](int count) {
    for (int i = 0; i < count; ++i) {
      ++n;
      b.DWord(recipe.reserved ? *recipe.reserved : n);
    }
  };
  const uint32_t v = recipe.version;

  begin(1), b.Raw(recipe.magic);
  begin(2), b.DWord(v);
  begin(3), b.Str(recipe.memo);
  n = 0;
  begin(4), dwords(1);
  begin(5), dwords(1);
  begin(6);
  for (int g = 0; g < 16; ++g) {
    dwords(2), doubles(1), dwords(1);
    for (int l = 0; l < 16; ++l) dwords(2);
  }
  begin(7), reserved(14);
  begin(8), dwords(5);
  begin(9), reserved(1);
  begin(10), dwords(1);
  begin(11), doubles(3);
  begin(12), dwords(2);
  begin(13), doubles(5);
  begin(14), strings(256);
  begin(15), strings(16);
  begin(16), doubles(2), dwords(1), doubles(1);
  if (v >= 300) begin(17), doubles(2);
  begin(18), dwords(1);
  begin(19), doubles(6);
  begin(20);
  if (v >= 300) {
    for (int e = 0; e < 8; ++e) doubles(3), dwords(1);
  } else {
    for (int e = 0; e < 4; ++e) doubles(3);
  }
  if (v >= 300) {
    begin(21);
    for (int e = 0; e < 2; ++e) doubles(3), dwords(1);
  }
  begin(22), doubles(10);
  begin(23), doubles(1);
  begin(24), dwords(20);
  begin(25);
  for (int e = 0; e < 10; ++e) dwords(2), doubles(1);
  begin(26), dwords(32);
  begin(27), dwords(25);
  begin(28), dwords(16);
  begin(29), dwords(11);
  if (v >= 223) begin(30), dwords(5), doubles(5);
  if (v >= 225) begin(31), doubles(4);
  if (v >= 230) begin(32), dwords(2);
  if (v >= 420) {
    begin(33), dwords(514);
    begin(34);
    for (int e = 0; e < 257; ++e) strings(1), dwords(2), doubles(1);
    begin(35), dwords(132);
    begin(36);
    for (int e = 0; e < 33; ++e) strings(1), dwords(1), doubles(10);
  }
  begin(37);
  for (int e = 0; e < 10; ++e) doubles(3), dwords(1);
  begin(38), doubles(3), dwords(2), doubles(2), dwords(1), doubles(6);
  out.bytes = b.str();
  return out;
}

}  // namespace tav1::test::hand
