/*
 * Converts between UTF-8 and UTF-16 one character at a time, and settles where a malformed UTF-8
 * sequence ends. RefusedUtf8Length holds the byte-range rules; DecodeUtf8At accepts a sequence
 * only when that length equals the one its lead byte calls for, and Utf16FromUtf8 gives up at the
 * first refusal. The other way, Utf8FromUtf16 joins surrogate pairs and passes each code point to
 * AppendUtf8.
 */
#include "platform/unicode_text.h"

namespace platform {

std::optional<Utf8Character> DecodeUtf8At(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  // This byte is read without a bounds check, so callers keep `at` below the text's size.
  const unsigned lead = byte(0);
  if (lead < 0x80) return Utf8Character{lead, 1};
  const size_t length = RefusedUtf8Length(text, at);
  // A well-formed sequence is refused only as a whole; anything shorter is malformed.
  const size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4 || length != expected) return std::nullopt;
  // The shifted mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
  // E3 81 82 gives 3, then 0xC1, then U+3042.
  char32_t codePoint = lead & (0x7F >> expected);
  for (size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  return Utf8Character{codePoint, length};
}

size_t RefusedUtf8Length(std::string_view text, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data() + at);
  const size_t available = text.size() - at;
  size_t length;
  unsigned lowestSecond = 0x80;
  unsigned highestSecond = 0xBF;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    length = 2;
  } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    length = 3;
    if (p[0] == 0xE0) lowestSecond = 0xA0;   // no overlong forms
    if (p[0] == 0xED) highestSecond = 0x9F;  // no surrogates
  } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    length = 4;
    if (p[0] == 0xF0) lowestSecond = 0x90;
    if (p[0] == 0xF4) highestSecond = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  // Bytes past the end are not read: E3 81 at the end returns 2, not the 3 expected, so
  // DecodeUtf8At refuses it. E0 80 fails at its second byte and returns 1, leaving 80 to be
  // refused by itself.
  const size_t present = length < available ? length : available;
  for (size_t i = 1; i < present; ++i) {
    const unsigned lowest = i == 1 ? lowestSecond : 0x80;
    const unsigned highest = i == 1 ? highestSecond : 0xBF;
    if (p[i] < lowest || p[i] > highest) return i;
  }
  return present;
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const std::optional<Utf8Character> character = DecodeUtf8At(utf8, at);
    if (!character) return std::nullopt;
    const char32_t c = character->codePoint;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // U+1F600 leaves 0xF600 after the subtraction: the upper bits, 0x3D, give D83D and the lower
      // ten, 0x200, give DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    at += character->length;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(utf16[i + 1]) - 0xDC00));
      // The low unit is used up with the high one; visited again, it would add a U+FFFD.
      ++i;
    } else if (high || low) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace platform
