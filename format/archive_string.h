// ArchiveString: one string of a drawing, in the form it is written back in. Almost every
// string is Shift_JIS bytes. Text that a file stored as 16-bit units and that Shift_JIS cannot
// hold exactly (a character code page 932 lacks or maps to another one, or a zero unit) keeps
// its 16-bit units instead, so that a rewrite gives the file's text back unit for unit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace jww {

class ArchiveString {
 public:
  ArchiveString() = default;
  // Shift_JIS bytes; implicit, since nearly every string of a drawing is such text.
  ArchiveString(std::string sjis) : m_stored(std::move(sjis)) {}
  ArchiveString(const char* sjis) : m_stored(sjis) {}
  explicit ArchiveString(std::string_view sjis) : m_stored(sjis) {}

  // Text kept as 16-bit units; `utf16le` holds two bytes per unit, low byte first.
  static ArchiveString FromUtf16LeBytes(std::string utf16le) {
    ArchiveString text(std::move(utf16le));
    text.m_utf16 = true;
    return text;
  }
  static ArchiveString FromUtf16(std::u16string_view units);

  // True when the text is held as 16-bit units: Shift_JIS cannot hold it exactly.
  bool IsUtf16() const { return m_utf16; }
  // The bytes written after the length prefix: the Shift_JIS text, or the 16-bit units as
  // UTF-16LE (two bytes per unit) when IsUtf16().
  const std::string& StoredBytes() const { return m_stored; }
  // The Shift_JIS text. Meaningful only when !IsUtf16(); callers that take text from a string
  // that may hold 16-bit units ask IsUtf16() first.
  const std::string& Sjis() const { return m_stored; }
  // The 16-bit units of a string held as such; empty otherwise.
  std::u16string Utf16() const;
  // The length the prefix states: bytes, or units when IsUtf16().
  size_t Length() const { return m_utf16 ? m_stored.size() / 2 : m_stored.size(); }
  bool empty() const { return m_stored.empty(); }

  // Makes this the Shift_JIS text of `size` bytes at `data`, in the buffer it already has.
  void AssignSjis(const char* data, size_t size) {
    m_stored.assign(data, size);
    m_utf16 = false;
  }

  // The same form and the same bytes.
  bool operator==(const ArchiveString&) const = default;

 private:
  std::string m_stored;
  bool m_utf16 = false;
};

}  // namespace jww
