// The characters that input methods outside Windows produce for characters of code page 932
// in another Unicode form (the wave dash, the minus sign, ...), and the code page's form each
// one stands for. One table, used for text typed into the window's line fields, given on the
// command line and read from a table file, so that such text is taken instead of refused.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tav1 {

struct CharMapping {
  char32_t from;  // the form some input methods produce
  char32_t to;    // the form code page 932 holds
};

inline constexpr std::array<CharMapping, 7> kInputCharMappings{{
    {U'\u301C', U'\uFF5E'},  // 〜 WAVE DASH -> ～ FULLWIDTH TILDE
    {U'\u2212', U'\uFF0D'},  // − MINUS SIGN -> － FULLWIDTH HYPHEN-MINUS
    {U'\u2016', U'\u2225'},  // ‖ DOUBLE VERTICAL LINE -> ∥ PARALLEL TO
    {U'\u00A2', U'\uFFE0'},  // ¢ -> ￠
    {U'\u00A3', U'\uFFE1'},  // £ -> ￡
    {U'\u00AC', U'\uFFE2'},  // ¬ -> ￢
    {U'\u2014', U'\u2015'},  // — EM DASH -> ― HORIZONTAL BAR
}};

// The code page's form of `c`, or `c` itself when the table does not list it.
char32_t MapInputCharacter(char32_t c);

// UTF-8 text with every listed character replaced by the code page's form. Bytes that are not
// valid UTF-8 are carried over unchanged.
std::string MapInputCharacters(std::string_view utf8);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace tav1
