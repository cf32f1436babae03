#include "memo/str_split.h"

#include <limits>

#include "memo/memo_messages.h"

namespace tav1 {

int CStrSplit::Split(std::string text, std::string separator) {
  for (std::string& part : parts) part.clear();
  std::string::size_type start = 0;
  for (int j = 0; j < kMaxParts; ++j) {
    const std::string::size_type found =
        separator.empty() ? std::string::npos : text.find(separator, start);
    if (found == std::string::npos) {
      parts[j] = text.substr(start);
      return j;
    }
    parts[j] = text.substr(start, found - start);
    start = found + separator.size();
  }
  return kMaxParts;
}

std::string CStrSplit::IntToText(int64_t n) { return std::to_string(n); }

namespace {

// White space as the C locale's isspace sees it.
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t ParseDecimal(const std::string& text) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  std::string::size_type i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulates the magnitude and stops growing once it is past every 32-bit value, so a
  // text of any length can neither overflow nor take long.
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= kMax + 1) magnitude = magnitude * 10 + (text[i] - '0');
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > kMax) return static_cast<int32_t>(kMax);
  if (value < kMin) return static_cast<int32_t>(kMin);
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t CStrSplit::TextToInt(const std::string& text, MessageSink& messages) {
  const int32_t value = ParseDecimal(text);
  if (value == 0) messages.ShowMessage(std::string(kMsgNotAnInteger));
  return value;
}

}  // namespace tav1
