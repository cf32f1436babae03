// The conversions into Shift_JIS through iconv's "CP932". From native text, anything iconv
// refuses (a character CP932 lacks, or input that is not valid UTF-8) becomes one '?' per
// character; from UTF-16, the conversion is exact or there is none.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "format/text_encoding.h"

namespace jww {
namespace {

constexpr char kCodePage[] = "CP932";
constexpr char kUtf16Code[] = "UTF-16LE";  // no byte-order mark

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// How many input bytes make up the character at `input` that iconv refused, so that it is
// replaced by a single '?'.
using RefusedLength = size_t (*)(const char* input, size_t available);

// A well-formed UTF-8 sequence counts as one character; of a malformed one, the longest start
// that could still have become a character counts as one, so a cut-off sequence gives one '?'.
size_t RefusedUtf8Length(const char* input, size_t available) {
  const auto* p = reinterpret_cast<const unsigned char*>(input);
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
  const size_t present = length < available ? length : available;
  for (size_t i = 1; i < present; ++i) {
    const unsigned lowest = i == 1 ? lowestSecond : 0x80;
    const unsigned highest = i == 1 ? highestSecond : 0xBF;
    if (p[i] < lowest || p[i] > highest) return i;
  }
  return present;
}

class Converter {
 public:
  Converter(const char* toCode, const char* fromCode) : m_handle(iconv_open(toCode, fromCode)) {}
  ~Converter() {
    if (IsOpen()) iconv_close(m_handle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

  std::string Convert(std::string_view input, RefusedLength refusedLength) {
    std::string output;
    std::vector<char> chunk(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
      char* out = chunk.data();
      size_t outLeft = chunk.size();
      const size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
      const int error = errno;
      output.append(chunk.data(), chunk.size() - outLeft);
      if (result != static_cast<size_t>(-1)) break;
      if (error == E2BIG) continue;
      // EILSEQ or EINVAL: skip the refused character and go on from a clean state.
      output += '?';
      const size_t skip = refusedLength(in, inLeft);
      in += skip;
      inLeft -= skip;
      iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
    }
    return output;
  }

  // The whole input converted, or nothing when iconv refuses any of it.
  std::optional<std::string> ConvertExactly(std::string_view input) {
    iconv(m_handle, nullptr, nullptr, nullptr, nullptr);  // a clean state after a refusal
    std::string output;
    std::vector<char> chunk(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
      char* out = chunk.data();
      size_t outLeft = chunk.size();
      const size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
      const int error = errno;
      output.append(chunk.data(), chunk.size() - outLeft);
      if (result != static_cast<size_t>(-1)) break;
      if (error != E2BIG) return std::nullopt;
    }
    return output;
  }

 private:
  iconv_t m_handle;
};

}  // namespace

std::optional<std::string> ExactMultiByteFromUtf16(std::u16string_view text) {
  bool ascii = true;
  for (const char16_t unit : text) {
    // A reader of the byte form would end the text at a zero byte.
    if (unit == u'\0') return std::nullopt;
    ascii = ascii && unit < 0x80;
  }
  if (ascii) return std::string(text.begin(), text.end());

  std::string littleEndian;
  littleEndian.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    littleEndian += static_cast<char>(unit & 0xFF);
    littleEndian += static_cast<char>(unit >> 8);
  }
  // Opened once per thread: a drawing may hold many such strings. Without a converter
  // nothing beyond ASCII can be shown to convert exactly.
  thread_local Converter toCodePage(kCodePage, kUtf16Code);
  thread_local Converter back(kUtf16Code, kCodePage);
  if (!toCodePage.IsOpen() || !back.IsOpen()) return std::nullopt;
  std::optional<std::string> sjis = toCodePage.ConvertExactly(littleEndian);
  if (!sjis) return std::nullopt;
  const std::optional<std::string> again = back.ConvertExactly(*sjis);
  if (!again || *again != littleEndian) return std::nullopt;
  return sjis;
}

std::string MultiByteFromNative(std::string_view nativeText) {
  if (IsAscii(nativeText)) return std::string(nativeText);
  Converter converter(kCodePage, "UTF-8");
  if (!converter.IsOpen()) {
    std::string fallback;
    for (const char c : nativeText) fallback += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return fallback;
  }
  return converter.Convert(nativeText, RefusedUtf8Length);
}

}  // namespace jww
