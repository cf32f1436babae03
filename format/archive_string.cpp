/*
 * Converts between 16-bit units and the low-byte-first byte pairs in which a string stores them.
 */
#include "format/archive_string.h"

#include "format/byte_coding.h"

namespace jww {

ArchiveString ArchiveString::FromUtf16(std::u16string_view units) {
  std::string bytes(2 * units.size(), '\0');
  for (size_t i = 0; i < units.size(); ++i) coding::EncodeFixed16(&bytes[2 * i], units[i]);
  return FromUtf16LeBytes(std::move(bytes));
}

std::u16string ArchiveString::Utf16() const {
  if (!m_utf16) return {};
  // Two bytes make one unit, so 6 stored bytes give 3 units.
  std::u16string units(m_stored.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(coding::DecodeFixed16(&m_stored[2 * i]));
  }
  return units;
}

}  // namespace jww
