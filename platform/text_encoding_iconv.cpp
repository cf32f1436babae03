// The conversions into Shift_JIS through iconv's "CP932". From native text, anything iconv
// refuses (a character CP932 lacks, or input that is not valid UTF-8) becomes one '?' per
// character; from UTF-16, the conversion is exact or there is none.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "platform/unicode_text.h"

namespace platform {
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

size_t RefusedUtf8Bytes(const char* input, size_t available) {
  return RefusedUtf8Length(std::string_view(input, available), 0);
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
  return converter.Convert(nativeText, RefusedUtf8Bytes);
}

std::u16string Utf16FromMultiByte(std::string_view sjis) {
  std::u16string text;
  text.reserve(sjis.size());
  thread_local Converter fromCodePage(kUtf16Code, kCodePage);
  const auto appendConverted = [&](std::string_view bytes) {
    if (IsAscii(bytes)) {
      text.append(bytes.begin(), bytes.end());
      return true;
    }
    if (!fromCodePage.IsOpen()) return false;
    const std::optional<std::string> units = fromCodePage.ConvertExactly(bytes);
    if (!units) return false;
    for (size_t i = 0; i + 1 < units->size(); i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>((*units)[i]) |
                                    static_cast<unsigned char>((*units)[i + 1]) << 8);
    }
    return true;
  };
  if (appendConverted(sjis)) return text;
  // Something is not a character: one character at a time, each bad one marked.
  text.clear();
  for (size_t at = 0; at < sjis.size();) {
    const size_t length = SjisCharacterLength(sjis.substr(at));
    if (length == 0 || !appendConverted(sjis.substr(at, length))) text += u'\uFFFD';
    at += length == 0 ? 1 : length;
  }
  return text;
}

}  // namespace platform
