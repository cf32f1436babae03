#include "memo/reformat_guard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tav1 {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// A number as a spreadsheet's plain form writes it: a sign, digits and a decimal part.
struct PlainNumber {
  std::string_view integer;   // may be empty (".5")
  std::string_view fraction;  // after the point; empty when there is none
  bool point = false;
};

std::optional<PlainNumber> ParsePlain(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  PlainNumber number;
  const size_t point = text.find('.');
  number.integer = text.substr(0, point);
  if (point != std::string_view::npos) {
    number.point = true;
    number.fraction = text.substr(point + 1);
  }
  const bool integerOk = number.integer.empty() || AllDigits(number.integer);
  const bool fractionOk = number.fraction.empty() || AllDigits(number.fraction);
  if (!integerOk || !fractionOk || (number.integer.empty() && number.fraction.empty())) {
    return std::nullopt;
  }
  return number;
}

// A number in exponent form: a plain mantissa, E or e, a signed exponent.
struct ExponentNumber {
  PlainNumber mantissa;
};

std::optional<ExponentNumber> ParseExponent(std::string_view text) {
  const size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return std::nullopt;
  std::string_view exponent = text.substr(e + 1);
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
  const std::optional<PlainNumber> mantissa = ParsePlain(text.substr(0, e));
  if (!mantissa || !AllDigits(exponent)) return std::nullopt;
  return ExponentNumber{*mantissa};
}

std::optional<double> Value(std::string_view text) {
  if (!ParsePlain(text) && !ParseExponent(text)) return std::nullopt;
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

bool NearlyEqual(double a, double b, double relative) {
  return std::fabs(a - b) <= std::fabs(a) * relative + 1e-300;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  return digits;
}

std::string_view WithoutTrailingZeros(std::string_view digits) {
  while (!digits.empty() && digits.back() == '0') digits.remove_suffix(1);
  return digits;
}

bool IsNegative(std::string_view text) { return !text.empty() && text[0] == '-'; }

// The same plain number with zeros dropped at either end.
Reformat PlainNumberReformat(std::string_view was, std::string_view cameBack) {
  const std::optional<PlainNumber> before = ParsePlain(was);
  const std::optional<PlainNumber> after = ParsePlain(cameBack);
  if (!before || !after || IsNegative(was) != IsNegative(cameBack)) return Reformat::none;
  const auto integerOf = [](const PlainNumber& n) {
    const std::string_view digits = WithoutLeadingZeros(n.integer);
    return digits == "0" ? std::string_view() : digits;
  };
  if (integerOf(*before) != integerOf(*after) ||
      WithoutTrailingZeros(before->fraction) != WithoutTrailingZeros(after->fraction)) {
    return Reformat::none;
  }
  if (before->integer.size() > after->integer.size() && before->integer.size() > 1 &&
      before->integer[0] == '0') {
    return Reformat::leadingZerosDropped;
  }
  if (before->fraction.size() > after->fraction.size()) return Reformat::trailingZerosDropped;
  return Reformat::none;
}

// A long integer whose digits past the 15th came back as zeros, rounded as a spreadsheet's
// double holds it.
bool DigitsLost(std::string_view was, std::string_view cameBack) {
  const std::optional<PlainNumber> before = ParsePlain(was);
  const std::optional<PlainNumber> after = ParsePlain(cameBack);
  if (!before || !after || before->point || after->point) return false;
  const std::string_view a = WithoutLeadingZeros(before->integer);
  const std::string_view b = WithoutLeadingZeros(after->integer);
  constexpr size_t kDigits = 15;
  if (a.size() <= kDigits || a.size() != b.size()) return false;
  if (b.substr(kDigits).find_first_not_of('0') != std::string_view::npos) return false;
  const double rounding = std::pow(10.0, static_cast<double>(a.size() - kDigits));
  return std::fabs(*Value(was) - *Value(cameBack)) <= rounding;
}

Reformat ExponentReformat(std::string_view was, std::string_view cameBack) {
  const std::optional<double> before = Value(was);
  const std::optional<double> after = Value(cameBack);
  if (!before || !after) return Reformat::none;
  if (const std::optional<ExponentNumber> shown = ParseExponent(cameBack)) {
    // The old number rounded to as many digits as the exponent form shows.
    const int digits = static_cast<int>(shown->mantissa.fraction.size());
    char rounded[64];
    std::snprintf(rounded, sizeof rounded, "%.*e", digits, *before);
    if (NearlyEqual(std::strtod(rounded, nullptr), *after, 1e-12)) return Reformat::exponentForm;
    return Reformat::none;
  }
  if (ParseExponent(was) && ParsePlain(cameBack) && NearlyEqual(*before, *after, 1e-12)) {
    return Reformat::exponentRead;
  }
  return Reformat::none;
}

bool IsErrorValue(std::string_view text) {
  static constexpr std::array<std::string_view, 9> kErrors{
      "#VALUE!", "#NAME?", "#REF!", "#DIV/0!", "#N/A", "#NUM!", "#NULL!", "#SPILL!", "#CALC!"};
  if (std::find(kErrors.begin(), kErrors.end(), text) != kErrors.end()) return true;
  // LibreOffice's "Err:502".
  return text.size() == 7 && text.substr(0, 4) == "Err:" && AllDigits(text.substr(4));
}

// Text a spreadsheet takes for a formula: "=..." always, "+..." and "-..." when what follows
// is not a plain number (which it would take for the number itself).
bool LooksLikeFormula(std::string_view text) {
  if (text.size() < 2) return false;
  if (text[0] == '=') return true;
  return (text[0] == '+' || text[0] == '-') && text[1] != ' ' && !Value(text);
}

// ---- dates

// The numbers written in `text`, in order.
std::vector<long> NumbersIn(std::string_view text) {
  std::vector<long> numbers;
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    numbers.push_back(end - i <= 9 ? std::strtol(std::string(text.substr(i, end - i)).c_str(), nullptr, 10)
                                   : -1);
    i = end;
  }
  return numbers;
}

bool IsMonth(long n) { return n >= 1 && n <= 12; }
bool IsDay(long n) { return n >= 1 && n <= 31; }
bool IsYear(long n) { return n >= 1000 && n <= 9999; }

// Digits in two or three groups joined by one kind of separator ("1-2", "2026/4/1",
// "1.2.2026"; two groups joined by a point are a decimal number), that a spreadsheet takes for
// a date: some group can be the month and another the day, or a year and a month.
struct DigitDate {
  std::vector<long> numbers;
  std::vector<std::string_view> groups;
  char separator = 0;
};

std::optional<DigitDate> ParseDigitDate(std::string_view text) {
  DigitDate date;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && IsDigit(text[i])) continue;
    const std::string_view group = text.substr(start, i - start);
    if (group.empty() || group.size() > 4) return std::nullopt;
    date.groups.push_back(group);
    if (i == text.size()) break;
    const char separator = text[i];
    if (separator != '-' && separator != '/' && separator != '.') return std::nullopt;
    if (date.separator != 0 && separator != date.separator) return std::nullopt;
    date.separator = separator;
    start = i + 1;
  }
  if (date.groups.size() < 2 || date.groups.size() > 3) return std::nullopt;
  if (date.groups.size() == 2 && date.separator == '.') return std::nullopt;
  date.numbers = NumbersIn(text);
  const std::vector<long>& n = date.numbers;
  bool plausible = false;
  for (size_t m = 0; m < n.size(); ++m) {
    for (size_t d = 0; d < n.size(); ++d) {
      if (m != d && IsMonth(n[m]) && (IsDay(n[d]) || IsYear(n[d]))) plausible = true;
    }
  }
  if (!plausible) return std::nullopt;
  return date;
}

// "4月1日", "2026年4月1日".
std::optional<std::vector<long>> ParseJapaneseDate(std::string_view text) {
  static constexpr std::string_view kYear = "年";
  static constexpr std::string_view kMonth = "月";
  static constexpr std::string_view kDay = "日";
  std::string_view rest = text;
  std::vector<long> numbers;
  const auto take = [&](std::string_view unit, bool optional) {
    size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
    if (digits == 0 || digits > 4 || rest.substr(digits, unit.size()) != unit) return optional;
    numbers.push_back(std::strtol(std::string(rest.substr(0, digits)).c_str(), nullptr, 10));
    rest.remove_prefix(digits + unit.size());
    return true;
  };
  if (!take(kYear, true) || !take(kMonth, false) || !take(kDay, false) || !rest.empty()) {
    return std::nullopt;
  }
  return numbers;
}

// "Jan 02", "2-Jan", "02-Jan-26", "January 2, 2026": an English month name among digits,
// spaces and separators. Its numbers, with the month's number added last.
std::optional<std::vector<long>> ParseMonthNameDate(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths{
      "january", "february", "march",     "april",   "may",      "june",
      "july",    "august",   "september", "october", "november", "december"};
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::optional<long> month;
  std::string rest;
  for (size_t i = 0; i < lower.size();) {
    const char c = lower[i];
    if (c >= 'a' && c <= 'z') {
      size_t end = i;
      while (end < lower.size() && lower[end] >= 'a' && lower[end] <= 'z') ++end;
      // A month's name or its first three letters ("Sept" too), and no other word.
      const std::string_view word = std::string_view(lower).substr(i, end - i);
      const auto found = std::find_if(kMonths.begin(), kMonths.end(), [&](std::string_view name) {
        return word == name || word == name.substr(0, 3) || (word == "sept" && name[0] == 's');
      });
      if (month || found == kMonths.end()) return std::nullopt;
      month = found - kMonths.begin() + 1;
      rest += ' ';
      i = end;
      continue;
    }
    if (!IsDigit(c) && c != ' ' && c != '-' && c != '/' && c != '.' && c != ',') {
      return std::nullopt;
    }
    rest += c;
    ++i;
  }
  if (!month) return std::nullopt;
  std::vector<long> numbers = NumbersIn(rest);
  numbers.push_back(*month);
  return numbers;
}

// Whether the date `after` (its numbers) shows the same date as the numbers of `before`: every
// number that is not a year is there; a year is there, shortened to two digits, or left out;
// at most one number more, which can be a year a spreadsheet added.
struct DateMatch {
  bool same = false;
  bool yearAdded = false;
  long added = 0;  // the year added
};

DateMatch SameDate(const std::vector<long>& before, std::vector<long> after) {
  DateMatch match;
  for (const long n : before) {
    auto found = std::find(after.begin(), after.end(), n);
    if (found == after.end() && IsYear(n)) {
      found = std::find(after.begin(), after.end(), n % 100);
      if (found == after.end()) continue;  // the year is not shown
    }
    if (found == after.end()) return match;
    after.erase(found);
  }
  if (after.size() > 1) return match;
  if (after.size() == 1) {
    if (!IsYear(after[0]) && !(after[0] >= 0 && after[0] <= 99)) return match;
    match.yearAdded = true;
    match.added = after[0];
  }
  match.same = true;
  return match;
}

size_t YearPosition(const DigitDate& date) {
  for (size_t i = 0; i < date.groups.size(); ++i) {
    if (date.groups[i].size() == 4) return i;
  }
  return date.groups.size();
}

bool DateReformat(std::string_view was, std::string_view cameBack) {
  std::vector<long> before;
  const std::optional<DigitDate> digitBefore = ParseDigitDate(was);
  if (digitBefore) {
    before = digitBefore->numbers;
  } else if (const auto japanese = ParseJapaneseDate(was)) {
    before = *japanese;
  } else {
    return false;
  }
  // The date's serial number, shown when the column is typed as a number (1954 to 2119).
  if (AllDigits(cameBack) && cameBack.size() == 5) return true;
  if (const auto named = ParseMonthNameDate(cameBack)) {
    // The month named must stand for a number of the old line, not be left over as a year.
    const DateMatch match = SameDate(before, *named);
    return match.same && !(match.yearAdded && match.added == named->back() &&
                           std::count(named->begin(), named->end(), match.added) == 1);
  }
  if (const auto japanese = ParseJapaneseDate(cameBack)) return SameDate(before, *japanese).same;
  const std::optional<DigitDate> digitAfter = ParseDigitDate(cameBack);
  if (!digitAfter) return false;
  const DateMatch match = SameDate(before, digitAfter->numbers);
  if (!match.same) return false;
  if (!digitBefore) return true;  // 「4月1日」 written in digits
  if (match.yearAdded) return true;
  // "1-2" as "1/2" or "01-02" may well be typed; a spreadsheet adds the year.
  if (digitBefore->groups.size() != 3 || digitAfter->groups.size() != 3) return false;
  // A full date rewritten with other separators, its year moved or its digits padded or cut;
  // a day and a month swapped is an edit.
  if (digitAfter->separator != digitBefore->separator) return true;
  if (YearPosition(*digitBefore) != YearPosition(*digitAfter)) return true;
  return digitBefore->numbers == digitAfter->numbers;
}

}  // namespace

Reformat FindReformat(std::string_view was, std::string_view cameBack) {
  if (was == cameBack) return Reformat::none;
  if (IsErrorValue(cameBack)) return Reformat::errorValue;
  // A formula's result as it comes back: a number or a truth value. Text is what a user
  // types in its place ("==== 注意 ====" becoming "---- 注意 ----").
  if (LooksLikeFormula(was) && (Value(cameBack) || cameBack == "TRUE" || cameBack == "FALSE")) {
    return Reformat::formulaResult;
  }
  if (const Reformat plain = PlainNumberReformat(was, cameBack); plain != Reformat::none) {
    return plain;
  }
  if (DigitsLost(was, cameBack)) return Reformat::digitsLost;
  if (const Reformat exponent = ExponentReformat(was, cameBack); exponent != Reformat::none) {
    return exponent;
  }
  if (DateReformat(was, cameBack)) return Reformat::dateForm;
  return Reformat::none;
}

std::string ReformatText(Reformat reformat) {
  switch (reformat) {
    case Reformat::none:
      return {};
    case Reformat::leadingZerosDropped:
      return "leading zeros dropped";
    case Reformat::trailingZerosDropped:
      return "trailing zeros of a decimal dropped";
    case Reformat::exponentForm:
      return "a number turned into exponent form";
    case Reformat::exponentRead:
      return "text in exponent form turned into a number";
    case Reformat::digitsLost:
      return "digits past the 15th lost";
    case Reformat::dateForm:
      return "turned into a date";
    case Reformat::errorValue:
      return "a spreadsheet's error value";
    case Reformat::formulaResult:
      return "a formula's result where the line was text that looks like a formula";
  }
  return {};
}

std::string ReformatTextJa(Reformat reformat) {
  switch (reformat) {
    case Reformat::none:
      return {};
    case Reformat::leadingZerosDropped:
      return "先頭の0が消えています";
    case Reformat::trailingZerosDropped:
      return "小数の末尾の0が消えています";
    case Reformat::exponentForm:
      return "数が指数表示に変わっています";
    case Reformat::exponentRead:
      return "指数表示の文字が数に変わっています";
    case Reformat::digitsLost:
      return "16桁目からの数字が失われています";
    case Reformat::dateForm:
      return "日付に変わっています";
    case Reformat::errorValue:
      return "表計算ソフトのエラー値です";
    case Reformat::formulaResult:
      return "式のような文字が計算結果に変わっています";
  }
  return {};
}

}  // namespace tav1
