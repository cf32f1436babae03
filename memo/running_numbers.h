// Running numbers: the placeholder "%%" in the memo lines replaced by each row's number,
// counted from a start number, with the lines that changed marked "■".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memo/memo_entry.h"
#include "memo/sjis_text.h"

namespace tav1 {

inline constexpr char kNumberPlaceholder[] = "%%";

// Replaces every "%%" in `line` by `numberText`, left to right, without overlaps; the
// inserted text is not searched again. True when at least one was replaced. The search is
// byte-wise: "%" is never part of a double-byte character.
bool ReplacePlaceholders(SjisText& line, const SjisText& numberText);

// Gives row i the number startNumber + i in both its lines and marks "■" each line in
// which a placeholder was replaced. Every row uses up its number, placeholder or not.
void NumberRows(std::vector<MemoEntry>& entries, int32_t startNumber);

// Numbering as a drawing register writes it (the command line's --start): numbers of at
// least `digits` digits, with zeros in front (001, 002, ... 999, 1000), and, with
// `perFolder`, counted from `start` again in each folder.
struct NumberingRule {
  int32_t start = 1;
  int digits = 0;  // 0 or 1: no zeros in front
  bool perFolder = false;
};

// The rule a start number's text asks for: an optional sign and decimal digits within 32
// bits. Digits written with a zero in front ("001", "-05") give their count as the width;
// otherwise ("12", "0", "-3") the numbers take no zeros. Nothing for any other text.
std::optional<NumberingRule> ParseStartNumber(std::string_view text);

// The decimal text of `n` with at least `digits` digits after its sign.
std::string NumberText(int64_t n, int digits);

// NumberRows by the rule: row i gets start + i, or with `perFolder` start + the number of
// rows of its folder (the folder part of its path) before it.
void NumberRows(std::vector<MemoEntry>& entries, const NumberingRule& rule);

}  // namespace tav1
