// Encoding of the journal's records: fixed-width little-endian numbers, varints and
// length-prefixed strings appended to a byte string, and a reader that takes them back with
// every length checked against what remains. CRC-32C guards each record and the bytes an
// in-place rewrite puts into a drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace durable::coding {

void PutFixed32(std::string& out, uint32_t value);
void PutFixed64(std::string& out, uint64_t value);
void PutVarint(std::string& out, uint64_t value);
void PutString(std::string& out, std::string_view text);  // varint length, then the bytes

// Takes values from the front of a byte string; each getter is false (and takes nothing)
// when the bytes left cannot hold the value.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : m_rest(bytes) {}
  bool Fixed32(uint32_t& value);
  bool Fixed64(uint64_t& value);
  bool Varint(uint64_t& value);
  bool String(std::string& text);
  bool Byte(uint8_t& value);
  bool AtEnd() const { return m_rest.empty(); }

 private:
  std::string_view m_rest;
};

// CRC-32C (Castagnoli) of `bytes`, continuing from `crc` (0 to begin).
uint32_t Crc32c(std::string_view bytes, uint32_t crc = 0);

}  // namespace durable::coding
