/*
 * Packs table rows into one text buffer and cuts them out again as views. Add appends a row's
 * path, line1 and line2 in that order and records the start and the lengths; operator[] walks the
 * same order to find each piece. The row checks and the hexadecimal decoder keep no state and stop
 * at the first problem.
 */
#include "memo/table_rows.h"


#include "memo/char_mapping.h"

namespace tav1 {
namespace {

uint32_t Length(std::string_view text) { return static_cast<uint32_t>(text.size()); }

// The first character of `line` that a memo line cannot hold, as a problem of `column`.
std::optional<TableProblem> CheckLine(size_t number, const char* column,
                                      const std::optional<std::string_view>& line) {
  if (!line) return std::nullopt;
  for (const char c : *line) {
    // Plain char may be signed: a UTF-8 byte such as 0xE3 would then be negative and fail the 0x20
    // test.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t' || (byte >= 0x20 && byte != 0x7F)) continue;
    TableProblem problem;
    problem.row = number;
    problem.column = column;
    if (byte == '\r' || byte == '\n') {
      problem.kind = TableProblem::lineBreak;
    } else {
      problem.kind = TableProblem::controlCharacter;
      problem.count = byte;
    }
    return problem;
  }
  // Comes after the byte scan, so a line with both faults is reported for its control character.
  if (!IsValidUtf8(*line)) {
    TableProblem problem;
    problem.kind = TableProblem::notUtf8;
    problem.row = number;
    problem.column = column;
    return problem;
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void TableRows::Add(size_t number, std::string_view path, std::optional<std::string_view> line1,
                    std::optional<std::string_view> line2) {
  Record record{};
  // Taken before appending: with 10 bytes held, a 5-byte path and a 2-byte line1, start is 10,
  // line1 begins at 15 and line2 at 17.
  record.start = m_text.size();
  // Row numbers and cells beyond 4 GB cannot come from a table that fits in memory.
  record.number = static_cast<uint32_t>(number);
  record.pathLength = Length(path);
  // An empty line has length 0, so it stays distinct from an absent one.
  record.line1Length = line1 ? Length(*line1) : kAbsent;
  record.line2Length = line2 ? Length(*line2) : kAbsent;
  m_text += path;
  if (line1) m_text += *line1;
  if (line2) m_text += *line2;
  m_rows.push_back(record);
}

void TableRows::Reserve(size_t rows, size_t textBytes) {
  m_rows.reserve(rows);
  m_text.reserve(textBytes);
}

// The views point into m_text, so a later Add may invalidate them. The index is not checked.
TableRow TableRows::operator[](size_t i) const {
  const Record& record = m_rows[i];
  const std::string_view text(m_text);
  TableRow row;
  row.number = record.number;
  size_t at = record.start;
  row.path = text.substr(at, record.pathLength);
  at += record.pathLength;
  // An absent line1 added no bytes, so line2 then follows the path directly.
  if (record.line1Length != kAbsent) {
    row.line1 = text.substr(at, record.line1Length);
    at += record.line1Length;
  }
  if (record.line2Length != kAbsent) row.line2 = text.substr(at, record.line2Length);
  return row;
}

std::optional<TableProblem> CheckTableRow(size_t number, std::string_view path,
                                          const std::optional<std::string_view>& line1,
                                          const std::optional<std::string_view>& line2) {
  TableProblem problem;
  problem.row = number;
  problem.column = "path";
  if (path.empty()) {
    problem.kind = TableProblem::emptyPath;
    return problem;
  }
  // A name may hold any other byte the system allows; a NUL ends it for every system.
  if (const size_t nul = path.find('\0'); nul != std::string_view::npos) {
    problem.kind = TableProblem::controlCharacter;
    // As in CheckLine, count carries the value of the refused byte.
    problem.count = 0;
    return problem;
  }
  if (std::optional<TableProblem> bad = CheckLine(number, "line1", line1)) return bad;
  return CheckLine(number, "line2", line2);
}

std::optional<std::string> BytesFromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    // Either digit case is accepted: "2f" and "2F" both give 2 * 16 + 15 = 47. Empty input gives
    // an empty string, not nullopt.
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace tav1
