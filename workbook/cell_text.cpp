/*
 * Converts between the text forms a sheet uses and plain values: cell references to zero-based
 * positions and back, and strings to and from their escaped form. Parsing is strict and returns
 * nothing on bad input, while decoding escapes does not fail and puts U+FFFD for what it cannot
 * represent. Encoding and decoding share one test for what counts as an escape, so a text the
 * decoder would take for an escape is seen by the encoder too.
 */
#include "workbook/cell_text.h"

#include <cstdio>

#include "platform/unicode_text.h"

namespace workbook {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of an "_xHHHH_" escape at text[at], or nothing.
std::optional<char16_t> EscapeAt(std::string_view text, size_t at) {
  // The length test comes first and guards the indexing after it. It needs at to be no larger than
  // text.size(), or the unsigned subtraction would wrap; at the very end it gives 0 and so no
  // escape.
  if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
    return std::nullopt;
  }
  unsigned value = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(value);
}

void AppendEscape(std::string& out, unsigned codeUnit) {
  // Seven characters and the closing null, enough for values up to 0xFFFF. The callers pass only
  // control characters, "_", U+FFFE and U+FFFF.
  char escape[8];
  std::snprintf(escape, sizeof escape, "_x%04X_", codeUnit);
  out += escape;
}

}  // namespace

std::optional<uint32_t> ParseRowNumber(std::string_view number) {
  // Seven digits reach past kMaxRows and cannot overflow 32 bits. Refusing a leading zero also
  // rules out row 0, so the subtraction at the end does not wrap.
  if (number.empty() || number.size() > 7 || number[0] == '0') return std::nullopt;
  uint32_t row = 0;
  for (char c : number) {
    if (!IsDigit(c)) return std::nullopt;
    row = row * 10 + static_cast<uint32_t>(c - '0');
  }
  if (row > kMaxRows) return std::nullopt;
  return row - 1;
}

std::optional<CellPosition> ParseCellReference(std::string_view reference) {
  size_t letters = 0;
  uint32_t column = 0;
  // Stops after three letters, so a fourth one is left to ParseRowNumber, which refuses it as no
  // digit.
  while (letters < reference.size() && letters < 3) {
    const char c = reference[letters];
    if (c >= 'a' && c <= 'z') {
      // Base 26 with digits from 1 to 26: "XFD" gives 24, then 24 * 26 + 6 = 630, then 630 * 26 +
      // 4 = 16384, the last column allowed.
      column = column * 26 + static_cast<uint32_t>(c - 'a' + 1);
    } else if (c >= 'A' && c <= 'Z') {
      column = column * 26 + static_cast<uint32_t>(c - 'A' + 1);
    } else {
      break;
    }
    ++letters;
  }
  if (letters == 0 || column > kMaxColumns) return std::nullopt;
  const std::optional<uint32_t> row = ParseRowNumber(reference.substr(letters));
  if (!row) return std::nullopt;
  return CellPosition{*row, column - 1};
}

std::string ColumnName(uint32_t column) {
  std::string name;
  // There is no zero digit, hence the n - 1 in both places. Column 27 starts with n = 28: 27 % 26
  // = 1 gives "B", then n = 27 / 26 = 1 gives "A" in front, so "AB".
  for (uint32_t n = column + 1; n > 0; n = (n - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return name;
}

std::string CellName(CellPosition position) {
  return ColumnName(position.column) + std::to_string(position.row + 1);
}

std::optional<std::string> EncodeCellString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const std::optional<platform::Utf8Character> character = platform::DecodeUtf8At(utf8, at);
    if (!character) return std::nullopt;
    const char32_t c = character->codePoint;
    // CR is among the escaped ones because an XML parser turns a bare CR into LF when it reads the
    // part.
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF) {
      AppendEscape(out, static_cast<unsigned>(c));
    } else if (c == '_' && EscapeAt(utf8, at)) {
      AppendEscape(out, '_');
    } else {
      out.append(utf8.substr(at, character->length));
    }
    at += character->length;
  }
  return out;
}

std::string DecodeCellString(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t at = 0; at < stored.size();) {
    const std::optional<char16_t> unit = EscapeAt(stored, at);
    if (!unit) {
      out += stored[at++];
      continue;
    }
    // Skips the whole escape, so a decoded "_" is not looked at again: "_x005F_x0041_" gives
    // "_x0041_" and not "A".
    at += 7;
    char32_t c = *unit;
    if (c >= 0xD800 && c <= 0xDBFF) {
      const std::optional<char16_t> low = EscapeAt(stored, at);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        // For "_xD83D__xDE00_": 0x10000 + (0x3D << 10) + 0x200 = U+1F600. When the second escape
        // is no low surrogate it is not skipped, and the next round decodes it by itself.
        c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
        at += 7;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    platform::AppendUtf8(out, c);
  }
  return out;
}

}  // namespace workbook
