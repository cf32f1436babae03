// `jwwmemo apply TABLE`: the lines of many drawings from one table, as a spreadsheet keeps
// them. Every row is checked before the first drawing is opened; then the table runs through
// the same execute as `set`.
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/repeated_files.h"
#include "memo/sjis_text.h"
#include "cli/table_execute.h"
#include "platform/native_path.h"
#include "cli/usage_error.h"
#include "memo/memo_table.h"

namespace jwwmemo {
namespace {

std::optional<std::string> ReadTableBytes(const std::string& table) {
  if (table == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream file(platform::NativePath(table), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return bytes.str();
}

// The table's text in UTF-8: without its byte-order mark, or converted from Shift_JIS.
std::string TableText(const std::string& bytes) {
  switch (tav1::DetectTableEncoding(bytes)) {
    case tav1::TableEncoding::utf8WithBom:
      return bytes.substr(tav1::kUtf8Bom.size());
    case tav1::TableEncoding::utf8:
      return bytes;
    case tav1::TableEncoding::shiftJis:
      break;
  }
  // A table saved as Shift_JIS: its bytes are Shift_JIS text.
  return tav1::Utf8FromSjis(tav1::SjisText(bytes));
}

// The Shift_JIS line of a table cell, or the reason it cannot be one.
std::optional<std::string> CellLine(const std::optional<std::string>& cell, const char* column,
                                    const tav1::TableRow& row, std::string& problem,
                                    std::optional<tav1::SjisText>& line) {
  if (!cell) return std::nullopt;
  if (cell->find_first_of("\r\n") != std::string::npos) {
    problem = "row " + std::to_string(row.number) + ": " + column +
              " holds a line break; a memo line cannot hold CR or LF";
    return problem;
  }
  std::string reason;
  line = SjisLine(*cell, reason);
  if (!line) {
    problem = "row " + std::to_string(row.number) + ": " + column + ": " + reason;
    return problem;
  }
  return std::nullopt;
}

}  // namespace

int RunApply(const ApplyOptions& options) {
  const std::optional<std::string> bytes = ReadTableBytes(options.table);
  if (!bytes) {
    return UsageError("apply", options.table + ": cannot read the table; no file was touched",
                      options.json);
  }
  tav1::TableReadResult table = tav1::ReadMemoTable(TableText(*bytes));
  if (table.error) {
    return UsageError("apply", options.table + ": " + *table.error + "; no file was touched",
                      options.json);
  }

  std::vector<std::string> paths;
  std::vector<RowLines> lines;
  for (const tav1::TableRow& row : table.rows) {
    if (row.path.empty()) {
      return UsageError("apply",
                        options.table + ": row " + std::to_string(row.number) +
                            ": the path is empty; no file was touched",
                        options.json);
    }
    RowLines rowLines;
    std::string problem;
    if (CellLine(row.line1, "line1", row, problem, rowLines.line1) ||
        CellLine(row.line2, "line2", row, problem, rowLines.line2)) {
      return UsageError("apply", options.table + ": " + problem + "; no file was touched",
                        options.json);
    }
    paths.push_back(row.path);
    lines.push_back(std::move(rowLines));
  }
  if (const std::optional<tav1::Clash> clash = FindClash(paths, options.backup)) {
    const std::string firstRow = "row " + std::to_string(table.rows[clash->first].number);
    const std::string secondRow = "row " + std::to_string(table.rows[clash->second].number);
    switch (clash->kind) {
      case tav1::Clash::sameDrawing:
        return UsageError("apply",
                          options.table + ": " + secondRow + ": " + paths[clash->second] +
                              " names the same file as " + firstRow +
                              "; list each drawing once; no file was touched",
                          options.json);
      case tav1::Clash::backupOfAnother:
        // Rewriting the first would put its old bytes where the second one's are.
        return UsageError("apply",
                          options.table + ": " + secondRow + ": " + paths[clash->second] +
                              " is the backup copy of " + firstRow +
                              " (FOLDER/Bak/NAME); list only the drawings, or use --no-backup; "
                              "no file was touched",
                          options.json);
      case tav1::Clash::sameBackup:
        return UsageError("apply",
                          options.table + ": the backups of " + firstRow + " and " + secondRow +
                              " would be one file (their folders' Bak is one folder); apply them "
                              "in two runs, or use --no-backup; no file was touched",
                          options.json);
    }
  }

  ExecuteOptions execute;
  execute.backup = options.backup;
  execute.dryRun = options.dryRun;
  execute.json = options.json;
  execute.keepMtime = options.keepMtime;
  execute.wait = options.wait;
  return ExecuteTable(paths, lines, std::nullopt, execute);
}

}  // namespace jwwmemo
