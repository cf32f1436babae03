#include "memo/table_csv.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "memo/sjis_text.h"
#include "memo/table_cells.h"

namespace tav1 {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TableProblem RowProblem(TableProblem::Kind kind, size_t number) {
  TableProblem problem;
  problem.kind = kind;
  problem.row = number;
  return problem;
}

// Splits `text` into records of fields and hands each record that is not an empty line to
// `take(number, fields)`, numbered as a spreadsheet numbers the rows it makes of them (an
// empty line is a row too; a quoted field's line breaks are not). `take` returns false to
// stop.
template <typename Take>
std::optional<TableProblem> SplitRecords(std::string_view text, char delimiter, Take&& take) {
  std::vector<std::string> fields;
  std::string field;
  size_t number = 1;
  bool hasContent = false;  // a field, a delimiter or a quote since the record began
  const auto endRecord = [&]() -> bool {
    bool goOn = true;
    if (hasContent) {
      fields.push_back(std::move(field));
      goOn = take(number, fields);
    }
    fields.clear();
    field.clear();
    hasContent = false;
    ++number;
    return goOn;
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && field.empty()) {
      // A quote opens a quoted field only at the field's start; elsewhere it is text.
      size_t j = i + 1;
      for (;;) {
        const size_t quote = text.find('"', j);
        if (quote == std::string_view::npos) {
          return RowProblem(TableProblem::unclosedQuote, number);
        }
        field.append(text.data() + j, quote - j);
        j = quote + 1;
        if (j < text.size() && text[j] == '"') {  // a doubled quote stands for one
          field += '"';
          ++j;
          continue;
        }
        break;
      }
      i = j;
      hasContent = true;
      if (i < text.size() && text[i] != delimiter && text[i] != '\r' && text[i] != '\n') {
        return RowProblem(TableProblem::textAfterQuote, number);
      }
      continue;
    }
    if (c == delimiter) {
      fields.push_back(std::move(field));
      field.clear();
      hasContent = true;
      ++i;
    } else if (c == '\n' || c == '\r') {
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      if (!endRecord()) return std::nullopt;
    } else {
      // The run of plain bytes up to the next delimiter or line end, in one step (a quote
      // inside a field is text).
      size_t end = i + 1;
      while (end < text.size() && text[end] != delimiter && text[end] != '\r' &&
             text[end] != '\n') {
        ++end;
      }
      field.append(text.data() + i, end - i);
      hasContent = true;
      i = end;
    }
  }
  endRecord();
  return std::nullopt;
}

// The first line of `text` that is not empty.
std::string_view FirstLine(std::string_view text) {
  const size_t start = text.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Whether the first record of `line`, split at `delimiter`, names a path column.
bool NamesPathColumn(std::string_view line, char delimiter) {
  bool names = false;
  SplitRecords(line, delimiter, [&](size_t, const std::vector<std::string>& cells) {
    TableGridReader header;
    header.TakeRow(1, cells);
    // A header alone reads without a problem only when it names path or pathHex.
    names = !std::move(header).Finish().problem.has_value();
    return false;
  });
  return names;
}

}  // namespace

char TableDelimiter(std::string_view text) {
  const std::string_view line = FirstLine(text);
  size_t commas = 0;
  size_t tabs = 0;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == ',';
    tabs += c == '\t';
  }
  if (tabs == 0) return ',';
  if (commas == 0) return '\t';
  return NamesPathColumn(line, '\t') && !NamesPathColumn(line, ',') ? '\t' : ',';
}

TableReadResult ReadDelimitedTable(std::string_view text, bool shiftJis) {
  TableGridOptions options;
  options.rowsAsWideAsHeader = true;
  TableGridReader reader(options);
  reader.Reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1, text.size());
  const std::optional<TableProblem> broken =
      SplitRecords(text, TableDelimiter(text), [&](size_t number, std::vector<std::string>& cells) {
        if (shiftJis) {
          for (std::string& cell : cells) {
            if (!IsAscii(cell)) cell = Utf8FromSjis(SjisText(std::move(cell)));
          }
        }
        return reader.TakeRow(number, cells);
      });
  TableReadResult result = std::move(reader).Finish();
  // A broken record ends the reading where it is: its problem stands before any that the
  // rows read so far could not show (such as an empty table).
  if (broken && (!result.problem || result.problem->kind == TableProblem::empty)) {
    result.problem = broken;
    result.rows = TableRows();
  }
  return result;
}

}  // namespace tav1
