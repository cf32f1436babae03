#include "app-win32/win_text.h"

#include <windows.h>

#include "memo/char_mapping.h"

namespace tav1::win {
namespace {

constexpr UINT kCodePage932 = 932;

std::wstring Widen(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), units);
  return wide;
}

}  // namespace

std::wstring FromSjis(std::string_view sjis) { return Widen(kCodePage932, sjis); }

std::wstring MapInputText(std::wstring_view text) {
  std::wstring mapped(text);
  for (wchar_t& c : mapped) {
    // Every listed character is one UTF-16 unit on both sides; surrogates pass unchanged.
    if (c < 0xD800 || c > 0xDFFF) c = static_cast<wchar_t>(MapInputCharacter(c));
  }
  return mapped;
}

std::optional<std::string> ToSjis(std::wstring_view text) {
  const std::wstring mapped = MapInputText(text);
  if (mapped.empty()) return std::string();
  const int size = static_cast<int>(mapped.size());
  BOOL lossy = FALSE;
  // No best-fit mapping: a character the code page lacks must not turn into a look-alike.
  const int bytes = WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, mapped.data(), size,
                                        nullptr, 0, nullptr, &lossy);
  std::string sjis(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, mapped.data(), size, sjis.data(),
                      bytes, nullptr, &lossy);
  if (lossy || bytes == 0) return std::nullopt;
  // Round trip: a character held only as another one (a one-way mapping) is refused too.
  if (FromSjis(sjis) != mapped) return std::nullopt;
  return sjis;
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
