// Text between the core and the Win32 API: the core keeps memo text in Shift_JIS (code page
// 932, converted by the core's one codec, memo/sjis_text.h) and paths as native path strings
// (UTF-8); the window speaks UTF-16 throughout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tav1::win {

std::wstring FromSjis(std::string_view sjis);
// Text typed by the user, in the code page's form: characters that input methods give in
// another Unicode form (the wave dash, the minus sign, ...) are taken as the code page's.
// Nothing when Shift_JIS cannot hold the text exactly.
std::optional<std::string> ToSjis(std::wstring_view text);
// The text with the input-method characters replaced by the code page's form.
std::wstring MapInputText(std::wstring_view text);

std::wstring FromNative(std::string_view utf8);
std::string ToNative(std::wstring_view text);

}  // namespace tav1::win
