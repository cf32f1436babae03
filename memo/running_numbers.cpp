/*
 * Puts numbers into memo lines in two stages: a rule is parsed from the start number's text, then
 * each row's number is computed, formatted and substituted into both lines. Both NumberRows
 * overloads meet in NumberRow, which marks a line only if it changed.
 */
#include "memo/running_numbers.h"

#include <charconv>
#include <map>
#include <string>
#include <utility>

#include "memo/str_split.h"

namespace tav1 {
namespace {

// Replaces the placeholders of both lines of a row by `number`.
void NumberRow(MemoEntry& row, const std::string& number) {
  // ASCII digits and the minus sign are the same bytes in Shift_JIS.
  const SjisText numberText(number);
  if (ReplacePlaceholders(row.line1, numberText)) row.mark1 = Mark::changed;
  if (ReplacePlaceholders(row.line2, numberText)) row.mark2 = Mark::changed;
}

}  // namespace

// The search runs over the original text while the result is built apart: "a%%%b" with "7" copies
// "a", adds "7", resumes at the third "%" and gives "a7%b". Without a match the line is left
// untouched.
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
    // Widened before adding, so a start of 2147483647 gives the second row 2147483648 instead of
    // overflowing.
    NumberRow(entries[i],
              CStrSplit::IntToText(static_cast<int64_t>(startNumber) + static_cast<int64_t>(i)));
  }
}

std::optional<NumberingRule> ParseStartNumber(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // from_chars takes the minus sign but not the plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  NumberingRule rule;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rule.start);
  // Digits beyond 32 bits, such as "2147483648", end here with an out-of-range error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The width leaves out the sign: "-05" gives start -5 and width 2, while a lone "0" asks for no
  // padding.
  if (digits.size() > 1 && digits.front() == '0') rule.digits = static_cast<int>(digits.size());
  return rule;
}

std::string NumberText(int64_t n, int digits) {
  // The sign is set aside so that zeros land behind it: -5 at width 2 goes "5", "05", "-05".
  std::string text = CStrSplit::IntToText(n < 0 ? -n : n);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  return n < 0 ? "-" + text : text;
}

void NumberRows(std::vector<MemoEntry>& entries, const NumberingRule& rule) {
  std::map<DrawingPath, int64_t> rowsOfFolder;
  for (size_t i = 0; i < entries.size(); ++i) {
    // A folder's count starts at zero on first sight, so its rows need not be adjacent in the
    // table.
    const int64_t position =
        rule.perFolder ? rowsOfFolder[entries[i].folder]++ : static_cast<int64_t>(i);
    NumberRow(entries[i], NumberText(rule.start + position, rule.digits));
  }
}

}  // namespace tav1
