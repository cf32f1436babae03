#include "memo/memo_table.h"

#include <array>
#include <nlohmann/json.hpp>

#include "memo/char_mapping.h"

namespace tav1 {
namespace {

std::string RowText(size_t number) { return "row " + std::to_string(number); }

// Splits CSV text into records of fields (RFC 4180, with LF alone also ending a record).
// Each record carries its number counted from 1.
struct CsvRecordFields {
  size_t number = 0;
  std::vector<std::string> fields;
};

std::optional<std::string> SplitCsv(std::string_view text, std::vector<CsvRecordFields>& records) {
  CsvRecordFields record;
  record.number = 1;
  std::string field;
  bool atFieldStart = true;
  bool recordHasContent = false;  // an empty line is no record
  const auto endRecord = [&] {
    const size_t next = record.number + 1;
    if (recordHasContent) {
      record.fields.push_back(std::move(field));
      records.push_back(std::move(record));
    }
    field.clear();
    atFieldStart = true;
    recordHasContent = false;
    record = CsvRecordFields{};
    record.number = next;
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' && atFieldStart) {
      size_t j = i + 1;
      for (;;) {
        if (j >= text.size()) {
          return RowText(record.number) + ": a quoted field has no closing quote";
        }
        if (text[j] == '"') {
          if (j + 1 < text.size() && text[j + 1] == '"') {
            field += '"';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        field += text[j++];
      }
      i = j;
      atFieldStart = false;
      recordHasContent = true;
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
        return RowText(record.number) + ": text after a quoted field's closing quote";
      }
    } else if (c == ',') {
      record.fields.push_back(std::move(field));
      field.clear();
      atFieldStart = true;
      recordHasContent = true;
      ++i;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      endRecord();
      i += c == '\r' ? 2 : 1;
    } else {
      field += c;
      atFieldStart = false;
      recordHasContent = true;
      ++i;
    }
  }
  endRecord();
  return std::nullopt;
}

TableReadResult ReadCsv(std::string_view text) {
  TableReadResult result;
  std::vector<CsvRecordFields> records;
  if (std::optional<std::string> error = SplitCsv(text, records)) {
    result.error = std::move(error);
    return result;
  }
  if (records.empty()) {
    result.error = "the table is empty; its first row must name the columns (path,line1,line2)";
    return result;
  }
  // Column positions of path, line1 and line2.
  std::array<std::optional<size_t>, 3> columns;
  static constexpr std::array<std::string_view, 3> kNames{"path", "line1", "line2"};
  const CsvRecordFields& header = records.front();
  for (size_t k = 0; k < header.fields.size(); ++k) {
    const std::string& name = header.fields[k];
    size_t which = 0;
    while (which < kNames.size() && kNames[which] != name) ++which;
    if (which == kNames.size()) {
      result.error = RowText(header.number) + ": unknown column \"" + name +
                     "\"; the columns are path, line1 and line2";
      return result;
    }
    if (columns[which]) {
      result.error = RowText(header.number) + ": the column " + name + " is named twice";
      return result;
    }
    columns[which] = k;
  }
  if (!columns[0]) {
    result.error = RowText(header.number) + ": no column path";
    return result;
  }
  std::vector<TableRow> rows;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecordFields& record = records[r];
    if (record.fields.size() != header.fields.size()) {
      result.error = RowText(record.number) + ": " + std::to_string(record.fields.size()) +
                     " fields where the header has " + std::to_string(header.fields.size());
      return result;
    }
    TableRow row;
    row.number = record.number;
    row.path = record.fields[*columns[0]];
    if (columns[1]) row.line1 = record.fields[*columns[1]];
    if (columns[2]) row.line2 = record.fields[*columns[2]];
    rows.push_back(std::move(row));
  }
  result.rows = std::move(rows);
  return result;
}

TableReadResult ReadJson(std::string_view text) {
  TableReadResult result;
  const nlohmann::json table = nlohmann::json::parse(text, nullptr, false);
  if (table.is_discarded()) {
    result.error = "the text starts like a JSON array but is not valid JSON";
    return result;
  }
  if (!table.is_array()) {
    result.error = "a JSON table must be an array of objects";
    return result;
  }
  std::vector<TableRow> rows;
  for (size_t k = 0; k < table.size(); ++k) {
    const nlohmann::json& object = table[k];
    TableRow row;
    row.number = k + 1;
    if (!object.is_object()) {
      result.error = RowText(row.number) + ": not a JSON object";
      return result;
    }
    const auto path = object.find("path");
    if (path == object.end() || !path->is_string()) {
      result.error = RowText(row.number) + ": no string \"path\"";
      return result;
    }
    row.path = path->get<std::string>();
    for (const auto& [key, line] : {std::pair{"line1", &row.line1}, std::pair{"line2", &row.line2}}) {
      const auto value = object.find(key);
      if (value == object.end() || value->is_null()) continue;
      if (!value->is_string()) {
        result.error = RowText(row.number) + ": \"" + key + "\" is not a string";
        return result;
      }
      *line = value->get<std::string>();
    }
    rows.push_back(std::move(row));
  }
  result.rows = std::move(rows);
  return result;
}

}  // namespace

TableEncoding DetectTableEncoding(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return TableEncoding::utf8WithBom;
  return IsValidUtf8(bytes) ? TableEncoding::utf8 : TableEncoding::shiftJis;
}

TableReadResult ReadMemoTable(std::string_view utf8) {
  const size_t first = utf8.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && utf8[first] == '[') return ReadJson(utf8);
  return ReadCsv(utf8);
}

std::string CsvField(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvHeader() { return "path,line1,line2\r\n"; }

std::string CsvRecord(std::string_view path, std::string_view line1, std::string_view line2) {
  return CsvField(path) + "," + CsvField(line1) + "," + CsvField(line2) + "\r\n";
}

}  // namespace tav1
