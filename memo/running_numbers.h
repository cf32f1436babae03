// Running numbers: the placeholder "%%" in the memo lines replaced by each row's number,
// counted from a start number, with the lines that changed marked "■".
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace tav1
