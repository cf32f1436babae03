#include "app-win32/win_text.h"

#include <windows.h>

#include "memo/char_mapping.h"
#include "memo/sjis_text.h"

namespace tav1::win {
namespace {

std::wstring Widen(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), units);
  return wide;
}

}  // namespace

std::wstring FromSjis(const SjisText& sjis) {
  const std::u16string text = Utf16FromSjis(sjis);
  return std::wstring(text.begin(), text.end());
}

std::wstring MapInputText(std::wstring_view text) {
  std::wstring mapped(text);
  for (wchar_t& c : mapped) {
    // Every listed character is one UTF-16 unit on both sides; surrogates pass unchanged.
    if (c < 0xD800 || c > 0xDFFF) c = static_cast<wchar_t>(MapInputCharacter(c));
  }
  return mapped;
}

std::optional<SjisText> ToSjis(std::wstring_view text) {
  const std::wstring mapped = MapInputText(text);
  // Exact or nothing: a character the code page lacks, or holds only as another one (a
  // one-way mapping), must not turn into a look-alike.
  return SjisFromUtf16(std::u16string(mapped.begin(), mapped.end()));
}

std::wstring FromUtf8(std::string_view utf8) { return Widen(CP_UTF8, utf8); }

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace tav1::win
