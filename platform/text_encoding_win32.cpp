// The conversions into and out of Shift_JIS through the Windows API's code page 932, one
// character at a time, with the same policy as the iconv layer on POSIX: from native (UTF-8)
// text anything refused becomes one '?' per character; from UTF-16 the conversion is exact or
// there is none. Where Windows and iconv's CP932 disagree (15 characters, below), the
// Windows layer follows iconv, so a drawing gets the same bytes on both platforms.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/text_encoding.h"
#include "platform/unicode_text.h"

namespace platform {
namespace {

constexpr UINT kCodePage = 932;

// Characters iconv converts into the code page one way only (they come back as another
// character); Windows, asked for no best fit, refuses them.
struct OneWay {
  char16_t unit;
  const char* sjis;
};
constexpr OneWay kIconvOneWay[] = {
    {0x00A2, "\x81\x91"},  // ¢ (back as ￠)
    {0x00A3, "\x81\x92"},  // £ (back as ￡)
    {0x00A5, "\x5C"},      // ¥ (back as \)
    {0x00AC, "\x81\xCA"},  // ¬ (back as ￢)
    {0x2014, "\x81\x5C"},  // — (back as ―)
    {0x2016, "\x81\x61"},  // ‖ (back as ∥)
    {0x203E, "\x7E"},      // ‾ (back as ~)
    {0x2212, "\x81\x7C"},  // − (back as －)
    {0x301C, "\x81\x60"},  // 〜 (back as ～)
};
// Single bytes and units that Windows maps and iconv does not: the byte 0x80 (U+0080), and
// the private-use units Windows writes as the bytes 0xA0, 0xFD, 0xFE and 0xFF (iconv reads
// those bytes as these units but does not write them).
constexpr unsigned char kIconvRefusesByte = 0x80;
constexpr char16_t kIconvRefusesUnits[] = {0x0080, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3};

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// One Shift_JIS character (1 or 2 bytes) as its unit, or nothing.
std::optional<char16_t> DecodeCharacter(std::string_view character) {
  if (character.size() == 1) {
    const auto byte = static_cast<unsigned char>(character[0]);
    if (byte < 0x80) return static_cast<char16_t>(byte);
    if (byte == kIconvRefusesByte) return std::nullopt;
  }
  wchar_t unit[2];
  const int count = ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, character.data(),
                                          static_cast<int>(character.size()), unit, 2);
  if (count != 1) return std::nullopt;
  return static_cast<char16_t>(unit[0]);
}

// One unit (not a surrogate) as Shift_JIS bytes, one-way mappings included, or nothing.
std::optional<std::string> EncodeUnit(char16_t unit) {
  if (unit < 0x80) return std::string(1, static_cast<char>(unit));
  for (const OneWay& oneWay : kIconvOneWay) {
    if (oneWay.unit == unit) return std::string(oneWay.sjis);
  }
  if (std::find(std::begin(kIconvRefusesUnits), std::end(kIconvRefusesUnits), unit) !=
      std::end(kIconvRefusesUnits)) {
    return std::nullopt;
  }
  const wchar_t wide = static_cast<wchar_t>(unit);
  char bytes[4];
  BOOL usedDefault = FALSE;
  const int count = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                          sizeof bytes, nullptr, &usedDefault);
  if (count <= 0 || usedDefault) return std::nullopt;
  return std::string(bytes, static_cast<size_t>(count));
}

}  // namespace

std::optional<std::string> ExactMultiByteFromUtf16(std::u16string_view text) {
  std::string sjis;
  sjis.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    // A reader of the byte form would end the text at a zero byte.
    if (unit == u'\0' || IsSurrogate(unit)) return std::nullopt;
    const std::optional<std::string> bytes = EncodeUnit(unit);
    // Exact only when the bytes read back as the same unit.
    if (!bytes || DecodeCharacter(*bytes) != unit) return std::nullopt;
    sjis += *bytes;
  }
  return sjis;
}

std::string MultiByteFromNative(std::string_view nativeText) {
  std::string sjis;
  sjis.reserve(nativeText.size());
  for (size_t at = 0; at < nativeText.size();) {
    const std::optional<Utf8Character> character = DecodeUtf8At(nativeText, at);
    if (!character) {
      sjis += '?';
      at += RefusedUtf8Length(nativeText, at);
      continue;
    }
    std::optional<std::string> bytes;
    if (character->codePoint < 0x10000 && !IsSurrogate(static_cast<char16_t>(character->codePoint))) {
      bytes = EncodeUnit(static_cast<char16_t>(character->codePoint));
    }
    sjis += bytes ? *bytes : std::string("?");
    at += character->length;
  }
  return sjis;
}

std::u16string Utf16FromMultiByte(std::string_view sjis) {
  std::u16string text;
  text.reserve(sjis.size());
  for (size_t at = 0; at < sjis.size();) {
    const size_t length = SjisCharacterLength(sjis.substr(at));
    const std::optional<char16_t> unit =
        length == 0 ? std::nullopt : DecodeCharacter(sjis.substr(at, length));
    text += unit ? *unit : u'\uFFFD';
    at += length == 0 ? 1 : length;
  }
  return text;
}

}  // namespace platform
