/*
 * Turns a number and a spreadsheet format code into the text a cell shows. The NumberFormat
 * constructor splits the code at its semicolons and reads each section into tokens, once; Show
 * then picks a section by the value's sign and passes it to FormatSection. From there date and
 * time codes go to FormatDate, codes with digit placeholders to FormatWithPlaceholders, and the
 * rest is written token by token. Numbers pass through ToDecimal and Round, so rounding happens on
 * decimal digits and not on the binary value. FormatGeneral is both a format of its own and the
 * fallback when a value or code cannot be shown otherwise. Formatting changes no shared state: the
 * tokens are constant once built.
 */
#include "workbook/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <tuple>
#include <vector>

namespace workbook {
namespace {

// Counted in bytes, since the constructor compares it with code.size(); a kanji in UTF-8 takes
// three of them.
constexpr size_t kMaxFormatCode = 1024;

// ---- Decimal digits, rounded as a spreadsheet rounds: the value's 15 significant digits,
// then half away from zero at the place shown (2.675 with two decimals shows 2.68).

// value = digits[0].digits[1...] x 10^exponent; no digits for zero.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// Needs a finite magnitude: Show and FormatGeneral answer infinities before reaching here, because
// the text for one has no exponent to parse. Written as !(magnitude > 0), the test also sends NaN
// back as the digitless zero.
Decimal ToDecimal(double magnitude) {
  Decimal decimal;
  if (!(magnitude > 0)) return decimal;
  char buffer[64];
  // Scientific form with 14 decimals gives one digit before the point and 14 after, the 15
  // significant digits wanted. 2.675 is stored slightly off in binary, but comes out as
  // 2.67500000000000e+00, so the later rounding sees a true 5.
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
  const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
  const size_t e = text.find('e');
  // The text reads "d.ddd...e+XX": the digit before the point is at 0 and the others start at 2.
  // Trailing zeros are then dropped down to a single digit, so 1200 becomes "12" with exponent 3,
  // and FormatGeneral can tell from the digit count how many decimals it needs.
  decimal.digits = std::string(1, text[0]);
  if (e > 2) decimal.digits.append(text.substr(2, e - 2));
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  std::string_view exponent = text.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  // from_chars does not accept a leading plus sign, so the sign is taken off here and applied
  // afterwards.
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.exponent);
  if (negative) decimal.exponent = -decimal.exponent;
  return decimal;
}

struct Fixed {
  std::string integer;   // no leading zeros; empty for 0
  std::string fraction;  // exactly the decimals asked for
};

// The decimal rounded half up at 10^-decimals.
Fixed Round(const Decimal& decimal, int decimals) {
  // Working in whole units of the last place lets one carry run through fraction and integer
  // alike; the point is put back only at the end. 2.675 with two decimals has digits "2675", keeps
  // "267", sees the 5 and becomes "268", which splits into "2" and "68".
  std::string units;  // the value in units of 10^-decimals
  if (!decimal.digits.empty()) {
    // The index of the last digit kept.
    const long last = static_cast<long>(decimal.exponent) + decimals;
    const long size = static_cast<long>(decimal.digits.size());
    // The first digit lies just right of the last place shown, so it alone decides: 0.005 with two
    // decimals gives one unit, 0.01, and 0.004 gives none. When last is below -1 the value is
    // under a tenth of a unit and units stays empty, which is zero.
    if (last == -1) {
      if (decimal.digits[0] >= '5') units = "1";
    } else if (last >= 0) {
      units = decimal.digits.substr(0, static_cast<size_t>(std::min(last + 1, size)));
      // Places past the stored digits are zeros: "12" with exponent 3 and no decimals becomes
      // "1200".
      units.append(static_cast<size_t>(last + 1 - static_cast<long>(units.size())), '0');
      if (last + 1 < size && decimal.digits[static_cast<size_t>(last + 1)] >= '5') {
        // Carries through a run of nines. 9.99 with one decimal keeps "99", turns both into 0 and
        // then needs a new leading 1: "100", read as 10.0. This is how a result can gain an
        // integer digit, which the exponent form has to check for.
        size_t at = units.size();
        while (at > 0 && units[at - 1] == '9') units[--at] = '0';
        if (at == 0) {
          units.insert(units.begin(), '1');
        } else {
          ++units[at - 1];
        }
      }
    }
  }
  const size_t count = static_cast<size_t>(decimals);
  // Fills up to the number of decimals so the split below stays in range: one unit at two decimals
  // is "1", padded to "01", leaving an empty integer part and the fraction "01".
  if (units.size() < count) units.insert(0, count - units.size(), '0');
  Fixed fixed;
  fixed.integer = units.substr(0, units.size() - count);
  fixed.fraction = units.substr(units.size() - count);
  // An integer part of zeros becomes empty; whether a 0 is then shown is up to the placeholders,
  // or to FormatGeneral.
  const size_t first = fixed.integer.find_first_not_of('0');
  fixed.integer.erase(0, first == std::string::npos ? fixed.integer.size() : first);
  return fixed;
}

// minDigits is a minimum, not a limit: 5 with two digits and a forced sign gives "+05", while 123
// gives "+123". A negative exponent shows its sign in either case.
std::string ExponentText(int exponent, bool alwaysSign, size_t minDigits) {
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  if (exponent < 0) return "-" + digits;
  return (alwaysSign ? "+" : "") + digits;
}

// ---- Format codes: sections split at ";" and each read as tokens.

enum class Kind {
  literal,
  general,
  digit,  // "0", "#" or "?"
  point,
  comma,
  percent,
  exponent,  // "E+" or "E-"
  date,      // a run of y, m, d, h, s, e (era year), g (era), aaa (weekday), lower case
  ampm,      // "AM/PM" or "A/P" as written
  elapsed,   // [h], [mm], [ss]: the run, lower case
  text,      // "@"
  slash,     // a fraction's "/" (in a date, a literal)
};

// The text is filled for literal, digit, exponent, date, ampm and elapsed tokens and left empty
// for the others, so code that reads text[0] must look at the kind first.
struct Token {
  Kind kind;
  std::string text;
};

// ASCII only and independent of the locale. Bytes of multi-byte UTF-8 characters pass through
// unchanged, so it can run over a whole code byte by byte.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  // The position must not lie past the end of the text, or the unsigned subtraction would wrap
  // round to a huge length.
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != Lower(word[i])) return false;
  }
  return true;
}

// The length of the UTF-8 character at text[at] (1 for a stray byte).
size_t CharacterLength(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  // Cut to what is left, so a character broken off at the end of the text does not lead past it.
  return std::min(length, text.size() - at);
}

// The end of the quoted text, escaped character or bracket that starts at code[at], or at + 1.
size_t SkipUnit(std::string_view code, size_t at) {
  const char c = code[at];
  // A quote or bracket that is never closed runs to the end of the code, so both scanners that use
  // this still come to an end.
  if (c == '"') {
    const size_t close = code.find('"', at + 1);
    return close == std::string_view::npos ? code.size() : close + 1;
  }
  if (c == '[') {
    const size_t close = code.find(']', at + 1);
    return close == std::string_view::npos ? code.size() : close + 1;
  }
  // The character after a backslash, underscore or asterisk belongs to it, and is taken as a whole
  // UTF-8 character so that no literal is cut in the middle. With nothing after it, the mark is a
  // unit of one byte.
  if ((c == '\\' || c == '_' || c == '*') && at + 1 < code.size()) {
    return at + 1 + CharacterLength(code, at + 1);
  }
  return at + 1;
}

// Steps by SkipUnit, so a semicolon that is quoted, escaped or inside brackets does not split.
// There is at least one section, even if empty, and Show relies on that when it takes sections[0].
// "0;" gives two, the second empty, so negative numbers show nothing. The views point into the
// code passed in; Tokens copies what it keeps.
std::vector<std::string_view> SplitSections(std::string_view code) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  for (size_t at = 0; at < code.size();) {
    if (code[at] == ';') {
      sections.push_back(code.substr(start, at - start));
      start = ++at;
    } else {
      at = SkipUnit(code, at);
    }
  }
  sections.push_back(code.substr(start));
  return sections;
}

// Reads a section from left to right, trying the longer words before the single letters they begin
// with. A branch that matches a word, a run or a whole character moves the position itself and
// continues; the others go on to the end SkipUnit found.
std::vector<Token> Tokens(std::string_view section) {
  std::vector<Token> tokens;
  // Neighbouring literals are merged, so a quoted word and the plain characters beside it become
  // one token.
  auto literal = [&](std::string_view text) {
    if (!tokens.empty() && tokens.back().kind == Kind::literal) {
      tokens.back().text.append(text);
    } else {
      tokens.push_back({Kind::literal, std::string(text)});
    }
  };
  for (size_t at = 0; at < section.size();) {
    const char c = section[at];
    const char lower = Lower(c);
    const size_t end = SkipUnit(section, at);
    if (c == '"') {
      const size_t close = section.find('"', at + 1);
      literal(section.substr(at + 1,
                             (close == std::string_view::npos ? section.size() : close) - at - 1));
    } else if (c == '\\') {
      literal(section.substr(at + 1, end - at - 1));
    } else if (c == '_') {
      // An underscore leaves a gap as wide as the next character; here that is one space, and the
      // character itself is skipped with the unit.
      literal(" ");
    } else if (c == '*') {
      // A fill to the cell's width: nothing in a cell wide enough.
    } else if (c == '[') {
      const size_t close = section.find(']', at + 1);
      const std::string_view raw = section.substr(
          at + 1, (close == std::string_view::npos ? section.size() : close) - at - 1);
      // Only the copy used for matching is in lower case. The currency text is cut from raw, so
      // its letters keep their case.
      std::string inner(raw);
      for (char& ch : inner) ch = Lower(ch);
      const bool elapsed = !inner.empty() &&
                           (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's') &&
                           inner.find_first_not_of(inner[0]) == std::string::npos;
      if (elapsed) {
        // The brackets are gone from the token, so its text looks like a date run: "[hh]" is
        // stored as "hh", and the length gives the minimum number of digits.
        tokens.push_back({Kind::elapsed, inner});
      } else if (!inner.empty() && inner[0] == '$') {
        // [$¥-411]: a currency symbol and a locale; [$-411] a locale alone.
        const std::string_view currency = raw.substr(1);
        literal(currency.substr(0, currency.find('-')));
      }
      // Colours, conditions and [DBNum] are not shown as text.
    } else if (StartsWithNoCase(section, at, "General")) {
      // Tested ahead of the date letters, since the G would otherwise be read as an era.
      tokens.push_back({Kind::general, {}});
      at += 7;
      continue;
    } else if (c == '0' || c == '#' || c == '?') {
      tokens.push_back({Kind::digit, std::string(1, c)});
    } else if (c == '.') {
      tokens.push_back({Kind::point, {}});
    } else if (c == ',') {
      tokens.push_back({Kind::comma, {}});
    } else if (c == '%') {
      tokens.push_back({Kind::percent, {}});
    } else if (lower == 'e' && at + 1 < section.size() &&
               (section[at + 1] == '+' || section[at + 1] == '-')) {
      // Only an E followed by a sign is an exponent; any other e falls through to the date letters
      // as an era year.
      tokens.push_back({Kind::exponent, std::string(section.substr(at, 2))});
      at += 2;
      continue;
    } else if (StartsWithNoCase(section, at, "AM/PM")) {
      // Kept as written, because its case and its length decide how FormatDate shows the half of
      // the day. It has to come before the date letters, or the M would be read as a month.
      tokens.push_back({Kind::ampm, std::string(section.substr(at, 5))});
      at += 5;
      continue;
    } else if (StartsWithNoCase(section, at, "A/P")) {
      tokens.push_back({Kind::ampm, std::string(section.substr(at, 3))});
      at += 3;
      continue;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's' ||
               lower == 'e' || lower == 'g' ||
               (lower == 'a' && StartsWithNoCase(section, at, "aaa"))) {
      size_t run = at;
      while (run < section.size() && Lower(section[run]) == lower) ++run;
      // One token for the whole run, its length choosing the form: "m", "mm" and "mmm" are
      // different requests. Months and minutes both arrive as m and are told apart in FormatDate,
      // where the neighbouring tokens can be seen.
      tokens.push_back({Kind::date, std::string(run - at, lower)});
      at = run;
      continue;
    } else if (c == '@') {
      tokens.push_back({Kind::text, {}});
    } else if (c == '/') {
      tokens.push_back({Kind::slash, {}});
    } else {
      literal(section.substr(at, CharacterLength(section, at)));
      at += CharacterLength(section, at);
      continue;
    }
    at = end;
  }
  return tokens;
}

bool Has(const std::vector<Token>& tokens, Kind kind) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const Token& t) { return t.kind == kind; });
}

// ---- Numbers under digit placeholders.

// The integer digits placed into the placeholders (and literals) tokens[first..last]: from
// the right, the leftmost placeholder taking every digit left; a placeholder with no digit
// shows "0" for 0, a space for ?, nothing for #.
std::string PlaceIntegerDigits(const std::vector<Token>& tokens, size_t first, size_t last,
                               const std::string& digits, bool grouped) {
  if (grouped) {
    // Placeholders other than # set a minimum width, so "0,000" shows 12 as "0012" and then
    // "0,012". A comma goes in wherever the number of digits still to come is a multiple of three.
    size_t zeros = 0;
    for (size_t i = first; i <= last; ++i) {
      if (tokens[i].kind == Kind::digit && tokens[i].text != "#") ++zeros;
    }
    std::string padded = digits;
    if (padded.size() < zeros) padded.insert(0, zeros - padded.size(), '0');
    std::string out;
    for (size_t i = 0; i < padded.size(); ++i) {
      if (i > 0 && (padded.size() - i) % 3 == 0) out += ',';
      out += padded[i];
    }
    return out;
  }
  std::vector<std::string> pieces(last - first + 1);
  long left = static_cast<long>(digits.size()) - 1;
  size_t firstPlaceholder = last + 1;
  for (size_t i = first; i <= last; ++i) {
    if (tokens[i].kind == Kind::digit) {
      firstPlaceholder = i;
      break;
    }
  }
  // Filled from the right, so the last digit lands under the last placeholder and literals keep
  // their place: 1234567 under "000-0000" gives "123-4567". With 12345678 the first placeholder
  // takes both "1" and "2", giving "1234-5678", so digits beyond the placeholders are not lost.
  for (size_t i = last + 1; i-- > first;) {
    const Token& token = tokens[i];
    std::string& piece = pieces[i - first];
    if (token.kind == Kind::literal) {
      piece = token.text;
    } else if (token.kind == Kind::digit) {
      if (left >= 0 && i == firstPlaceholder) {
        piece = digits.substr(0, static_cast<size_t>(left + 1));
        left = -1;
      } else if (left >= 0) {
        piece = std::string(1, digits[static_cast<size_t>(left--)]);
      } else if (token.text == "0") {
        piece = "0";
      } else if (token.text == "?") {
        piece = " ";
      }
    }
  }
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

std::string FormatWithPlaceholders(double magnitude, const std::vector<Token>& tokens) {
  if (Has(tokens, Kind::slash)) return FormatGeneral(magnitude);  // fractions: as General
  // Where the integer, fraction and exponent placeholders are.
  const size_t none = tokens.size();
  size_t intFirst = none, intLast = none, pointAt = none, exponentAt = none;
  std::vector<size_t> fractionDigits, exponentDigits;
  int percents = 0, scale = 0;
  bool grouped = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Kind kind = tokens[i].kind;
    if (kind == Kind::percent) ++percents;
    // Only the first point before an exponent separates integer from fraction; later ones are not
    // shown.
    if (kind == Kind::point && pointAt == none && exponentAt == none) pointAt = i;
    if (kind == Kind::exponent && exponentAt == none) exponentAt = i;
    if (kind != Kind::digit) continue;
    // A placeholder belongs to the part being read: the exponent once an E has passed, else the
    // fraction once a point has passed, else the integer.
    if (exponentAt != none) {
      exponentDigits.push_back(i);
    } else if (pointAt != none) {
      fractionDigits.push_back(i);
    } else {
      if (intFirst == none) intFirst = i;
      intLast = i;
    }
  }
  // Commas: between integer placeholders a thousands separator, after them a division by 1000.
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::comma || intFirst == none) continue;
    if (i > intFirst && i < intLast) {
      grouped = true;
    } else if (i > intLast && (pointAt == none || i < pointAt) &&
               (exponentAt == none || i < exponentAt)) {
      // Each comma here takes three places off the value: 1234567 under "#,##0," is scaled to
      // 1234.567 and shows "1,235".
      ++scale;
    }
  }
  // Placeholders past the thirtieth get no digit from Round and are treated as 0 further down.
  const int decimals = static_cast<int>(std::min<size_t>(fractionDigits.size(), 30));
  Decimal decimal = ToDecimal(magnitude);
  // Percent signs and scaling commas move the decimal exponent and do not multiply the double,
  // which could bring in a new binary error just before rounding. 0.256 under "0%" goes from
  // exponent -1 to 1, reads as 25.6 and shows "26%". Zero has no digits and needs no shift.
  if (!decimal.digits.empty()) decimal.exponent += 2 * percents - 3 * scale;

  std::string integer, fraction, exponentText;
  if (exponentAt != none) {
    size_t integerPlaces = 0;
    bool hash = false;
    // Counts placeholders only, as literals may stand between them. Without any integer
    // placeholder the mantissa still gets one place.
    for (size_t i = intFirst; intFirst != none && i <= intLast; ++i) {
      if (tokens[i].kind == Kind::digit) {
        ++integerPlaces;
        hash = hash || tokens[i].text == "#";
      }
    }
    const int places = static_cast<int>(std::max<size_t>(integerPlaces, 1));
    int shown = 0;
    Fixed mantissa;
    if (!decimal.digits.empty()) {
      // For "##0.0E+0" there are three places: 12345 has e = 4, so shown is 3 and the mantissa
      // 12.3. For negative e the division must round down, not towards zero: 0.00012 has e = -4,
      // shown becomes -6 and the mantissa 120.0. Without a #, the mantissa fills its integer
      // places: "0.00E+00" leaves one digit before the point.
      const int e = decimal.exponent;
      // Engineering form (##0.0E+0): the exponent a multiple of the integer places.
      shown = (hash && places > 1) ? (e >= 0 ? e / places : -((-e + places - 1) / places)) * places
                                   : e - (places - 1);
      Decimal scaled = decimal;
      scaled.exponent = e - shown;
      mantissa = Round(scaled, decimals);
      if (static_cast<int>(mantissa.integer.size()) > places) {  // 9.99 became 10.0
        // Rounding gave one integer digit too many, so the exponent moves up a step and the
        // unrounded digits are rounded again. 999.96 under "##0.0E+0" first becomes 1000.0, then
        // 1.0 with exponent 3.
        shown += (hash && places > 1) ? places : 1;
        scaled.exponent = e - shown;
        mantissa = Round(scaled, decimals);
      }
    } else {
      mantissa = Round(decimal, decimals);
    }
    integer = mantissa.integer;
    fraction = mantissa.fraction;
    size_t minDigits = 0;
    for (size_t i : exponentDigits) minDigits += tokens[i].text == "0" ? 1 : 0;
    // The sign as written after the E decides whether a positive exponent gets a plus; the zeros
    // after it set the minimum digits, so "E+00" shows 5 as "+05".
    exponentText = ExponentText(shown, tokens[exponentAt].text[1] == '+', minDigits);
  } else {
    const Fixed fixed = Round(decimal, decimals);
    integer = fixed.integer;
    fraction = fixed.fraction;
  }

  // Trailing zeros of the fraction: kept under 0, dropped under #, spaces under ?.
  std::vector<std::string> fractionPieces(fractionDigits.size());
  bool trailing = true;
  // Runs from the right and stops dropping zeros at the first digit it keeps, so zeros inside the
  // fraction survive. 1.5 under "0.0##" has the fraction "500" and shows "1.5", while 1.505 shows
  // all three digits.
  for (size_t k = fractionDigits.size(); k-- > 0;) {
    const std::string& placeholder = tokens[fractionDigits[k]].text;
    const char digit = k < fraction.size() ? fraction[k] : '0';
    if (trailing && digit == '0' && placeholder != "0") {
      fractionPieces[k] = placeholder == "?" ? " " : "";
    } else {
      trailing = false;
      fractionPieces[k] = std::string(1, digit);
    }
  }

  std::string out;
  size_t nextFraction = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (i == intFirst) {
      out += PlaceIntegerDigits(tokens, intFirst, intLast, integer, grouped);
      // PlaceIntegerDigits has already answered for the tokens up to intLast, so the loop jumps
      // past them.
      i = intLast;
      continue;
    }
    switch (token.kind) {
      case Kind::literal:
        out += token.text;
        break;
      case Kind::point:
        if (i == pointAt) {
          if (intFirst == none) out += integer;  // ".00" still shows a whole part
          // The point is written even when all fraction digits were dropped: 5 under "#.##" shows
          // "5.".
          out += '.';
        }
        break;
      case Kind::digit:
        if (nextFraction < fractionDigits.size() && fractionDigits[nextFraction] == i) {
          out += fractionPieces[nextFraction++];
        } else if (!exponentDigits.empty() && exponentDigits.front() == i) {
          // The whole exponent, sign included, is written at its first placeholder; the remaining
          // ones add nothing. That is why the E token itself writes only the letter.
          out += exponentText;
        }
        break;
      case Kind::percent:
        out += '%';
        break;
      case Kind::exponent:
        if (i == exponentAt) out += 'E';
        break;
      case Kind::general:
        out += FormatGeneral(magnitude);
        break;
      default:
        break;
    }
  }
  return out;
}

// ---- Dates and times.

struct CivilDate {
  long long year;
  unsigned month;
  unsigned day;
};

// The calendar date of a day counted from 1970-01-01 (proleptic Gregorian).
CivilDate FromDays(long long days) {
  // Moves the start to 0000-03-01. Years that begin in March have their leap day last, so the
  // lengths of the other months do not depend on it. Day 0 becomes 719468, which is era 4, year
  // 369 of it and day 306 of that year: 1970-01-01.
  days += 719468;
  // An era is 400 years, or 146097 days, after which the calendar repeats. The adjustment makes
  // the division round down for days before the start, keeping dayOfEra from 0 to 146096.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // From March on, month lengths repeat 31, 30, 31, 30, 31, which is 153 days per five months; the
  // formula turns the day of the year into a month counted from March = 0. Counts 10 and 11 are
  // January and February, which belong to the next calendar year, hence the 1 added to the year.
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  date.month = shifted < 10 ? shifted + 3 : shifted - 9;
  date.year = static_cast<long long>(yearOfEra) + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

struct JapaneseEra {
  long long year, month, day;  // its first day
  const char* letter;
  const char* initial;
  const char* name;
};
// Must stay in order of date, because EraOf keeps the last entry that has begun.
constexpr std::array<JapaneseEra, 5> kEras = {{
    {1868, 9, 8, "M", "明", "明治"},
    {1912, 7, 30, "T", "大", "大正"},
    {1926, 12, 25, "S", "昭", "昭和"},
    {1989, 1, 8, "H", "平", "平成"},
    {2019, 5, 1, "R", "令", "令和"},
}};

// An era's first day counts as part of it: 2019-05-01 gives 令和 and the day before 平成. Dates before
// the first entry give null, which callers have to check.
const JapaneseEra* EraOf(const CivilDate& date) {
  const JapaneseEra* found = nullptr;
  for (const JapaneseEra& era : kEras) {
    if (std::tie(date.year, date.month, date.day) >=
        std::tuple<long long, unsigned, unsigned>(era.year, static_cast<unsigned>(era.month),
                                                  static_cast<unsigned>(era.day))) {
      found = &era;
    }
  }
  return found;
}

// For values of zero or more: the zeros go in front of the text, and so would stand before a minus
// sign.
std::string Padded(long long value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
// Both weekday tables start at Sunday = 0 and share the index worked out in FormatDate.
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> kJapaneseWeekdays = {"日", "月", "火", "水", "木", "金", "土"};

// The latest serial a spreadsheet shows as a date: 9999-12-31.
constexpr double kLastDate = 2958465.999;

std::string FormatDate(double value, const std::vector<Token>& tokens, bool date1904) {
  // Turning away values outside the range first also keeps the milliseconds below well within a
  // long long.
  if (!(value >= 0) || value > kLastDate) return FormatGeneral(value);  // shown as ####
  // Fractional seconds: a point followed by zeros after the seconds.
  size_t secondDecimals = 0;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::point) continue;
    for (size_t j = i + 1; j < tokens.size() && tokens[j].kind == Kind::digit; ++j) {
      ++secondDecimals;
    }
    break;
  }
  // Time is held in whole milliseconds, so there are no more than three decimals to show.
  secondDecimals = std::min<size_t>(secondDecimals, 3);
  const long long unit = secondDecimals == 0   ? 1000
                         : secondDecimals == 1 ? 100
                         : secondDecimals == 2 ? 10
                                               : 1;
  long long milliseconds = std::llround(value * 86400000.0);
  // Rounds to the smallest unit shown before anything is split off, so a carry reaches minutes,
  // hours and the day together. 59.6 seconds under "mm:ss" becomes 60000 ms and shows "01:00",
  // where rounding the seconds alone would give "00:60".
  milliseconds = (milliseconds + unit / 2) / unit * unit;
  const long long serialDay = milliseconds / 86400000;
  const long long millisecondOfDay = milliseconds % 86400000;
  const long long totalSeconds = milliseconds / 1000;
  const long long second = millisecondOfDay / 1000 % 60;
  const long long minute = millisecondOfDay / 60000 % 60;
  const long long hour = millisecondOfDay / 3600000;

  CivilDate date{};
  long long weekday = 0;
  if (date1904) {
    const long long days = serialDay - 24107;  // 1904-01-01
    date = FromDays(days);
    // 1970-01-01 was a Thursday, index 4 counting from Sunday. Adding 7 and taking the remainder
    // again keeps the index from 0 to 6 for days before 1970, where % gives negative results.
    weekday = ((days + 4) % 7 + 7) % 7;
  } else if (serialDay == 0) {
    date = {1900, 1, 0};  // as spreadsheets show serial 0
    weekday = 6;
  } else if (serialDay == 60) {
    date = {1900, 2, 29};  // the 1900 system's day that never was
    weekday = 3;
  } else {
    // The two offsets close the gap left by serial 60: 59 gives 1900-02-28 and 61 gives
    // 1900-03-01, which are neighbouring days in the real calendar that FromDays uses.
    const long long days = serialDay - (serialDay < 60 ? 25568 : 25569);  // from 1899-12-31/30
    date = FromDays(days);
    weekday = ((days + 4) % 7 + 7) % 7;
  }
  const bool twelveHour = Has(tokens, Kind::ampm);

  // An m is a month unless it follows an hour or comes before seconds.
  auto isMinute = [&](size_t at) {
    for (size_t i = at; i-- > 0;) {
      const Token& t = tokens[i];
      if (t.kind == Kind::date || t.kind == Kind::elapsed) return t.text[0] == 'h';
    }
    for (size_t i = at + 1; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind == Kind::date || t.kind == Kind::elapsed) return t.text[0] == 's';
    }
    return false;
  };

  std::string out;
  bool afterSeconds = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    const size_t n = token.text.size();
    switch (token.kind) {
      case Kind::literal:
        out += token.text;
        break;
      case Kind::comma:
        out += ',';
        break;
      case Kind::percent:
        out += '%';
        break;
      case Kind::slash:
        out += '/';
        break;
      case Kind::exponent:
        out += token.text;
        break;
      case Kind::ampm: {
        const bool pm = hour >= 12;
        if (n == 5) {
          const bool lower = token.text[0] == 'a' || token.text[0] == 'p';
          out += pm ? (lower ? "pm" : "PM") : (lower ? "am" : "AM");
        } else {
          // The text is "A/P" in whatever case was written, so index 2 is its P and index 0 its A.
          out += pm ? token.text[2] : token.text[0];
        }
        break;
      }
      case Kind::elapsed:
        // Counts from serial 0 and does not wrap at a day: 1.5 under "[h]:mm" shows "36:00", where
        // a plain h would show 12.
        if (token.text[0] == 'h') out += Padded(totalSeconds / 3600, n);
        if (token.text[0] == 'm') out += Padded(totalSeconds / 60, n);
        if (token.text[0] == 's') out += Padded(totalSeconds, n);
        afterSeconds = token.text[0] == 's';
        break;
      case Kind::point:
        if (afterSeconds && secondDecimals > 0) {
          out += '.';
          // Padding to three digits keeps leading zeros, and cutting loses nothing as the value
          // was already rounded to this unit: 5.678 seconds with two decimals is held as 5680 ms
          // and shows ".68". The digit placeholders after the point are then skipped, having been
          // answered here.
          out += Padded(millisecondOfDay % 1000, 3).substr(0, secondDecimals);
          while (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::digit) ++i;
        } else {
          // A plain separator, as in "ge.m.d".
          out += '.';
        }
        break;
      case Kind::date:
        switch (token.text[0]) {
          case 'y':
            out += n <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4);
            break;
          case 'm':
            if (isMinute(i)) {
              out += Padded(minute, std::min<size_t>(n, 2));
            } else if (n <= 2) {
              out += Padded(date.month, n);
            } else {
              const std::string name = kMonths[date.month - 1];
              out += n == 3 ? name.substr(0, 3) : n == 5 ? name.substr(0, 1) : name;
            }
            break;
          case 'd':
            if (n <= 2) {
              out += Padded(date.day, n);
            } else {
              const std::string name = kWeekdays[static_cast<size_t>(weekday)];
              out += n == 3 ? name.substr(0, 3) : name;
            }
            break;
          case 'h': {
            long long shown = hour;
            // Midnight and noon both show as 12 on a twelve-hour clock.
            if (twelveHour) shown = hour % 12 == 0 ? 12 : hour % 12;
            out += Padded(shown, std::min<size_t>(n, 2));
            break;
          }
          case 's':
            out += Padded(second, std::min<size_t>(n, 2));
            break;
          case 'e': {
            const JapaneseEra* era = EraOf(date);
            // An era's first calendar year is year 1, so 2019 is 1 and 2024 is 6 in 令和.
            const long long year = era != nullptr ? date.year - era->year + 1 : date.year;
            out += Padded(year, std::min<size_t>(n, 2));
            break;
          }
          case 'g': {
            const JapaneseEra* era = EraOf(date);
            if (era != nullptr) out += n == 1 ? era->letter : n == 2 ? era->initial : era->name;
            break;
          }
          case 'a':
            out += kJapaneseWeekdays[static_cast<size_t>(weekday)];
            if (n >= 4) out += "曜日";
            break;
          default:
            break;
        }
        afterSeconds = token.text[0] == 's';
        break;
      default:
        break;
    }
  }
  return out;
}

// The section's text for a value whose sign the section has already taken care of.
std::string FormatSection(double value, const std::vector<Token>& tokens, bool date1904) {
  // Has to come before the digit test: a code such as "mmss.0" contains a digit placeholder but is
  // a time.
  if (Has(tokens, Kind::date) || Has(tokens, Kind::elapsed) || Has(tokens, Kind::ampm)) {
    return FormatDate(value, tokens, date1904);
  }
  const double magnitude = std::fabs(value);
  if (Has(tokens, Kind::digit)) return FormatWithPlaceholders(magnitude, tokens);
  std::string out;
  for (const Token& token : tokens) {
    if (token.kind == Kind::literal) out += token.text;
    if (token.kind == Kind::general || token.kind == Kind::text) out += FormatGeneral(magnitude);
    if (token.kind == Kind::percent) out += '%';
  }
  return out;
}

}  // namespace

std::optional<std::string_view> BuiltinNumberFormat(uint32_t id) {
  static constexpr std::array<std::string_view, 59> kFormats = {
      "General",                              // 0
      "0",                                    // 1
      "0.00",                                 // 2
      "#,##0",                                // 3
      "#,##0.00",                             // 4
      "\"¥\"#,##0;\"¥\"\\-#,##0",             // 5
      "\"¥\"#,##0;[Red]\"¥\"\\-#,##0",        // 6
      "\"¥\"#,##0.00;\"¥\"\\-#,##0.00",       // 7
      "\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00",  // 8
      "0%",                                   // 9
      "0.00%",                                // 10
      "0.00E+00",                             // 11
      "# ?/?",                                // 12
      "# ?\?/?\?",                            // 13
      "yyyy/m/d",                             // 14
      "d-mmm-yy",                             // 15
      "d-mmm",                                // 16
      "mmm-yy",                               // 17
      "h:mm AM/PM",                           // 18
      "h:mm:ss AM/PM",                        // 19
      "h:mm",                                 // 20
      "h:mm:ss",                              // 21
      "yyyy/m/d h:mm",                        // 22
      {},
      {},
      {},
      {},                                 // 23-26
      "[$-411]ge.m.d",                    // 27
      "[$-411]ggge\"年\"m\"月\"d\"日\"",  // 28
      "[$-411]ggge\"年\"m\"月\"d\"日\"",  // 29
      "m/d/yy",                           // 30
      "yyyy\"年\"m\"月\"d\"日\"",         // 31
      "h\"時\"mm\"分\"",                  // 32
      "h\"時\"mm\"分\"ss\"秒\"",          // 33
      "yyyy\"年\"m\"月\"",                // 34
      "m\"月\"d\"日\"",                   // 35
      "[$-411]ge.m.d",                    // 36
      "#,##0 ;(#,##0)",                   // 37
      "#,##0 ;[Red](#,##0)",              // 38
      "#,##0.00;(#,##0.00)",              // 39
      "#,##0.00;[Red](#,##0.00)",         // 40
      {},
      {},
      {},
      {},                                 // 41-44
      "mm:ss",                            // 45
      "[h]:mm:ss",                        // 46
      "mmss.0",                           // 47
      "##0.0E+0",                         // 48
      "@",                                // 49
      "[$-411]ge.m.d",                    // 50
      "[$-411]ggge\"年\"m\"月\"d\"日\"",  // 51
      "yyyy\"年\"m\"月\"",                // 52
      "m\"月\"d\"日\"",                   // 53
      "[$-411]ggge\"年\"m\"月\"d\"日\"",  // 54
      "yyyy\"年\"m\"月\"",                // 55
      "m\"月\"d\"日\"",                   // 56
      "[$-411]ge.m.d",                    // 57
      "[$-411]ggge\"年\"m\"月\"d\"日\"",  // 58
  };
  if (id >= kFormats.size() || kFormats[id].empty()) return std::nullopt;
  return kFormats[id];
}

std::string FormatGeneral(double value) {
  if (std::isnan(value) || std::isinf(value)) return "#NUM!";
  if (value == 0) return "0";
  const Decimal decimal = ToDecimal(std::fabs(value));
  const std::string sign = value < 0 ? "-" : "";
  // Exponent 14 means 15 integer digits, the most shown in full, so 999999999999999 is written out
  // and 1E+15 is not. At the small end 0.000000001 is still written out and 1E-10 is not.
  if (decimal.exponent >= 15 || decimal.exponent < -9) {
    std::string mantissa(1, decimal.digits[0]);
    if (decimal.digits.size() > 1) mantissa += "." + decimal.digits.substr(1);
    return sign + mantissa + "E" + ExponentText(decimal.exponent, true, 2);
  }
  // Exactly as many decimals as the digits need, so Round only places the point here: "15" with
  // exponent 0 needs 1, "12" with exponent -2 needs 3 and gives 0.012, and "12" with exponent 3
  // needs none.
  const int decimals = std::max(0, static_cast<int>(decimal.digits.size()) - 1 - decimal.exponent);
  const Fixed fixed = Round(decimal, decimals);
  return sign + (fixed.integer.empty() ? "0" : fixed.integer) +
         (fixed.fraction.empty() ? "" : "." + fixed.fraction);
}

// The code read once: each section's tokens.
struct NumberFormat::Sections {
  std::vector<std::vector<Token>> tokens;
};

NumberFormat::NumberFormat(std::string_view code) {
  // Spreadsheets keep codes of at most 255 characters; a longer one is no spreadsheet's.
  if (code.empty() || code.size() > kMaxFormatCode) return;
  auto sections = std::make_shared<Sections>();
  for (std::string_view section : SplitSections(code)) {
    sections->tokens.push_back(Tokens(section));
  }
  // The tokens own their text, so the code passed in need not outlive the constructor. Copies of a
  // NumberFormat share this one constant object.
  m_sections = std::move(sections);
}

std::string NumberFormat::Show(double value, bool date1904) const {
  if (std::isnan(value) || std::isinf(value)) return "#NUM!";
  if (!m_sections) return FormatGeneral(value);
  const std::vector<std::vector<Token>>& sections = m_sections->tokens;
  // Sections: positive;negative;zero;text. A negative number in a section of its own shows
  // no minus sign of its own; in the first section it does.
  if (value < 0 && sections.size() >= 2) return FormatSection(-value, sections[1], date1904);
  // With fewer than three sections zero falls through to the first one. A third section that is
  // empty shows zeros as nothing.
  if (value == 0 && sections.size() >= 3) return FormatSection(0, sections[2], date1904);
  const std::vector<Token>& tokens = sections[0];
  if (value < 0) {
    const bool date = Has(tokens, Kind::date) || Has(tokens, Kind::elapsed);
    // A date has no negative form here, so the number itself is shown, with its sign.
    if (date) return FormatGeneral(value);
    return "-" + FormatSection(-value, tokens, date1904);
  }
  return FormatSection(value, tokens, date1904);
}

std::string FormatNumber(double value, std::string_view formatCode, bool date1904) {
  // Reads the code anew on each call; to show many values under one code, keep a NumberFormat.
  return NumberFormat(formatCode).Show(value, date1904);
}

}  // namespace workbook
