#include "memo/running_numbers.h"

#include "memo/str_split.h"

namespace tav1 {

bool ReplacePlaceholders(std::string& line, const std::string& numberText) {
  const std::string placeholder = kNumberPlaceholder;
  std::string result;
  std::string::size_type start = 0;
  bool replaced = false;
  for (auto found = line.find(placeholder); found != std::string::npos;
       found = line.find(placeholder, start)) {
    result.append(line, start, found - start);
    result += numberText;
    start = found + placeholder.size();
    replaced = true;
  }
  if (!replaced) return false;
  result.append(line, start);
  line = std::move(result);
  return true;
}

void NumberRows(std::vector<MemoEntry>& entries, int32_t startNumber) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string numberText =
        CStrSplit::IntToText(static_cast<int64_t>(startNumber) + static_cast<int64_t>(i));
    MemoEntry& row = entries[i];
    if (ReplacePlaceholders(row.line1, numberText)) row.mark1 = Mark::changed;
    if (ReplacePlaceholders(row.line2, numberText)) row.mark2 = Mark::changed;
  }
}

}  // namespace tav1
