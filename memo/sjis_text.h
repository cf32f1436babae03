// SjisText, the memo logic's Shift_JIS (code page 932) text, and the one conversion between
// it and Unicode: the UTF-8 of the terminal, arguments, tables and messages, and the UTF-16
// of the windows. One policy everywhere: bytes that form no Shift_JIS character read as
// U+FFFD; text goes to Shift_JIS only when every character is held exactly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "format/archive_string.h"

namespace tav1 {

// Shift_JIS bytes: a memo, a memo line, a field's text on its way to a memo line. Paths,
// messages and tables are UTF-8 in a plain std::string; keeping memo text in its own type
// makes the compiler refuse the one where the other is expected, so every crossing goes
// through the codec below or through an explicit SjisText(bytes) where bytes already are
// Shift_JIS (a drawing's own string). The bytes need not form characters: a memo is carried
// as the drawing holds it.
class SjisText {
 public:
  SjisText() = default;
  explicit SjisText(std::string bytes) noexcept : m_bytes(std::move(bytes)) {}

  const std::string& Bytes() const& noexcept { return m_bytes; }
  std::string Bytes() && noexcept { return std::move(m_bytes); }
  bool empty() const noexcept { return m_bytes.empty(); }
  size_t size() const noexcept { return m_bytes.size(); }  // in bytes, not characters

  bool operator==(const SjisText&) const = default;

 private:
  std::string m_bytes;
};

// Shift_JIS text to UTF-8. Bytes that do not form a Shift_JIS character become U+FFFD, so
// the result is always valid UTF-8.
std::string Utf8FromSjis(const SjisText& sjis);

// A drawing's string in UTF-8, whether it holds Shift_JIS bytes or 16-bit characters. A lone
// surrogate becomes U+FFFD.
std::string Utf8FromArchiveString(const jww::ArchiveString& text);

struct SjisEncoding {
  SjisText text;         // the Shift_JIS text; meaningful only when complete
  bool complete = true;  // the input was valid UTF-8 and Shift_JIS holds every character
  bool validUtf8 = true;
  std::string firstUnheld;  // UTF-8 of the first character Shift_JIS cannot hold, if any
};

// UTF-8 text to Shift_JIS bytes, telling whether every character could be held.
SjisEncoding SjisFromUtf8(std::string_view utf8);

// Whether two Shift_JIS texts read as the same characters: equal bytes, or bytes that decode
// to the same text although the code page writes a character under more than one code (髙 as
// the NEC-selected EE E0 or the IBM extension FB FC, ∵ as 81 E6 or FA 5B). Text that holds
// bytes forming no character is the same only byte for byte.
bool SameText(const SjisText& a, const SjisText& b);

// Shift_JIS text to UTF-16 (the windows' text), U+FFFD for bytes that form no character.
std::u16string Utf16FromSjis(const SjisText& sjis);
// UTF-16 text to Shift_JIS, only when Shift_JIS holds every character exactly (a zero unit
// converts as the zero byte); nothing otherwise.
std::optional<SjisText> SjisFromUtf16(std::u16string_view text);

}  // namespace tav1
