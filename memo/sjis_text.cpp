// On the platform layer's Shift_JIS codec (iconv on POSIX, code page 932 on Windows, the same
// bytes on both) and the shared UTF-8 and UTF-16 helpers.
#include "memo/sjis_text.h"

#include <optional>
#include <utility>

#include "platform/text_encoding.h"
#include "platform/unicode_text.h"

namespace tav1 {

std::string Utf8FromSjis(const SjisText& sjis) {
  return platform::Utf8FromUtf16(platform::Utf16FromMultiByte(sjis.Bytes()));
}

std::string Utf8FromArchiveString(const jww::ArchiveString& text) {
  if (!text.IsUtf16()) return Utf8FromSjis(SjisText(text.Sjis()));
  return platform::Utf8FromUtf16(text.Utf16());
}

std::u16string Utf16FromSjis(const SjisText& sjis) { return platform::Utf16FromMultiByte(sjis.Bytes()); }

bool SameText(const SjisText& a, const SjisText& b) {
  if (a == b) return true;
  // U+FFFD is no character of the code page: it only stands for bytes that form none, and
  // two different such runs would read alike.
  const std::u16string textA = Utf16FromSjis(a);
  return textA.find(u'\uFFFD') == std::u16string::npos && textA == Utf16FromSjis(b);
}

namespace {

// Character by character (a zero character converts as the zero byte); `firstUnheld`
// receives the first character Shift_JIS cannot hold, in UTF-8.
std::optional<std::string> SjisByCharacter(std::u16string_view text, std::string* firstUnheld) {
  std::string bytes;
  for (size_t i = 0; i < text.size();) {
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    const std::u16string_view character(text.data() + i, pair ? 2 : 1);
    if (character[0] == u'\0') {
      bytes += '\0';
    } else if (const std::optional<std::string> one = platform::ExactMultiByteFromUtf16(character)) {
      bytes += *one;
    } else {
      if (firstUnheld) *firstUnheld = platform::Utf8FromUtf16(character);
      return std::nullopt;
    }
    i += character.size();
  }
  return bytes;
}

}  // namespace

std::optional<SjisText> SjisFromUtf16(std::u16string_view text) {
  std::optional<std::string> sjis = platform::ExactMultiByteFromUtf16(text);
  if (!sjis) sjis = SjisByCharacter(text, nullptr);
  if (!sjis) return std::nullopt;
  return SjisText(std::move(*sjis));
}

SjisEncoding SjisFromUtf8(std::string_view utf8) {
  SjisEncoding result;
  const std::optional<std::u16string> text = platform::Utf16FromUtf8(utf8);
  if (!text) {
    result.complete = false;
    result.validUtf8 = false;
    return result;
  }
  if (std::optional<SjisText> sjis = SjisFromUtf16(*text)) {
    result.text = std::move(*sjis);
    return result;
  }
  // Name the first character Shift_JIS cannot hold.
  result.complete = false;
  (void)SjisByCharacter(*text, &result.firstUnheld);
  return result;
}

}  // namespace tav1
