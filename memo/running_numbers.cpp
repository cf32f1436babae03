#include "memo/running_numbers.h"

#include <string>
#include <utility>

#include "memo/str_split.h"

namespace tav1 {

bool ReplacePlaceholders(SjisText& line, const SjisText& numberText) {
  const std::string placeholder = kNumberPlaceholder;
  const std::string& text = line.Bytes();
  std::string result;
  std::string::size_type start = 0;
  bool replaced = false;
  for (auto found = text.find(placeholder); found != std::string::npos;
       found = text.find(placeholder, start)) {
    result.append(text, start, found - start);
    result += numberText.Bytes();
    start = found + placeholder.size();
    replaced = true;
  }
  if (!replaced) return false;
  result.append(text, start);
  line = SjisText(std::move(result));
  return true;
}

void NumberRows(std::vector<MemoEntry>& entries, int32_t startNumber) {
  for (size_t i = 0; i < entries.size(); ++i) {
    // ASCII digits and the minus sign are the same bytes in Shift_JIS.
    const SjisText numberText(
        CStrSplit::IntToText(static_cast<int64_t>(startNumber) + static_cast<int64_t>(i)));
    MemoEntry& row = entries[i];
    if (ReplacePlaceholders(row.line1, numberText)) row.mark1 = Mark::changed;
    if (ReplacePlaceholders(row.line2, numberText)) row.mark2 = Mark::changed;
  }
}

}  // namespace tav1
