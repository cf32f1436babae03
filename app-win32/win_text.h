// Text between the core and the Win32 API: the core keeps memo text in Shift_JIS (code page
// 932, converted by the core's one codec, memo/sjis_text.h), and paths, messages and the
// form's texts in UTF-8; the window speaks UTF-16 throughout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "memo/sjis_text.h"

namespace tav1::win {

std::wstring FromSjis(const SjisText& sjis);
// Text typed by the user, in the code page's form: characters that input methods give in
// another Unicode form (the wave dash, the minus sign, ...) are taken as the code page's.
// Nothing when Shift_JIS cannot hold the text exactly.
std::optional<SjisText> ToSjis(std::wstring_view text);
// The text with the input-method characters replaced by the code page's form.
std::wstring MapInputText(std::wstring_view text);

// UTF-8 (paths, messages, the form's texts) to UTF-16 and back.
std::wstring FromUtf8(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);

}  // namespace tav1::win
