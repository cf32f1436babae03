/*
 * Appends numbers and length-prefixed strings to a byte string, low bytes first, and takes them
 * back from the front of a view. The bytes carry no type marks, so values must be read in the
 * order they were put. A getter that returns false leaves its output as it was. The checksum runs
 * on a table built at compile time.
 */
#include "durable/coding.h"

#include <array>

namespace durable::coding {

void PutFixed32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutFixed64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Seven bits go into each byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02, and 0 still takes one byte.
void PutVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

void PutString(std::string& out, std::string_view text) {
  PutVarint(out, text.size());
  out.append(text);
}

bool Reader::Fixed32(uint32_t& value) {
  if (m_rest.size() < 4) return false;
  value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(m_rest[i]);
  m_rest.remove_prefix(4);
  return true;
}

bool Reader::Fixed64(uint64_t& value) {
  if (m_rest.size() < 8) return false;
  value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(m_rest[i]);
  m_rest.remove_prefix(8);
  return true;
}

bool Reader::Varint(uint64_t& value) {
  uint64_t result = 0;
  // Ten bytes of seven bits cover 64 bits, and the limit keeps the shift at 63 or less.
  for (size_t i = 0; i < m_rest.size() && i < 10; ++i) {
    const auto byte = static_cast<unsigned char>(m_rest[i]);
    result |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      value = result;
      m_rest.remove_prefix(i + 1);
      return true;
    }
  }
  return false;
}

bool Reader::String(std::string& text) {
  // Varint may already have taken the length when the text proves too short, so the view is put
  // back.
  std::string_view before = m_rest;
  uint64_t length = 0;
  if (!Varint(length) || length > m_rest.size()) {
    m_rest = before;
    return false;
  }
  text.assign(m_rest.substr(0, static_cast<size_t>(length)));
  m_rest.remove_prefix(static_cast<size_t>(length));
  return true;
}

bool Reader::Byte(uint8_t& value) {
  if (m_rest.empty()) return false;
  value = static_cast<uint8_t>(m_rest.front());
  m_rest.remove_prefix(1);
  return true;
}

namespace {

constexpr uint32_t kCastagnoli = 0x82F63B78;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCastagnoli : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

// Inverting on entry undoes the inversion on return, so a checksum can be continued block by
// block.
uint32_t Crc32c(std::string_view bytes, uint32_t crc) {
  crc = ~crc;
  for (const char c : bytes) crc = kTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace durable::coding
