// `jwwmemo show`: reads each drawing's header and checks its lists in place (a drawing the
// check cannot vouch for is loaded in full), and prints its memo lines, version and counts.
#include <iostream>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/escaped_text.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/progress.h"
#include "memo/sjis_text.h"
#include "format/drawing_slot.h"
#include "memo/drawing_file.h"
#include "platform/env.h"
#include "memo/memo_lines.h"
#include "memo/memo_table.h"
#include "platform/unicode_text.h"
#include "workbook/sheet_writer.h"

namespace jwwmemo {
namespace {

nlohmann::json FailedFileJson(const std::string& path, const std::string& error) {
  nlohmann::json object;
  PutPath(object, path);
  object["ok"] = false;
  object["error"] = error;
  for (const char* key : {"version", "memo", "line1", "line2", "entities", "blocks"}) {
    object[key] = nullptr;
  }
  return object;
}

nlohmann::json LoadedFileJson(const std::string& path, const jww::DrawingSlot& drawing) {
  const std::string memo = tav1::Utf8FromArchiveString(drawing.kiso.m_strMemo);
  const tav1::Utf8MemoLines lines = tav1::SplitUtf8Memo(memo);
  nlohmann::json object;
  PutPath(object, path);
  object["ok"] = true;
  object["error"] = nullptr;
  object["version"] = drawing.kiso.m_nVersion;
  object["memo"] = memo;
  object["line1"] = lines.line1;
  object["line2"] = lines.line2;
  object["entities"] = drawing.EntityCount();
  object["blocks"] = drawing.BlockCount();
  return object;
}

// One CSV record. In Shift_JIS the lines are the memo's own bytes (no trail byte of a
// double-byte character is a comma, a quote, CR, LF or a space, so quoting reads them
// right); a path (native, UTF-8) that Shift_JIS cannot hold is kept in UTF-8 rather than
// lost, and so is a memo kept as 16-bit text (such a memo cannot be edited anyway).
std::string CsvOutput(const std::string& path, const jww::ArchiveString& memo, bool shiftJis) {
  if (!shiftJis || memo.IsUtf16()) {
    const tav1::Utf8MemoLines lines = tav1::SplitUtf8Memo(tav1::Utf8FromArchiveString(memo));
    return tav1::CsvRecord(path, lines.line1, lines.line2);
  }
  const tav1::MemoLines lines = tav1::SplitMemo(tav1::SjisText(memo.Sjis()));
  const tav1::SjisEncoding sjisPath = tav1::SjisFromUtf8(path);
  return tav1::CsvRecord(sjisPath.complete ? sjisPath.text.Bytes() : path, lines.line1.Bytes(),
                         lines.line2.Bytes());
}

// Why the drawing at position i cannot be shown, or nothing once its header is read.
std::optional<std::string> LoadFailure(const ShowOptions& options, size_t i,
                                       jww::DrawingSlot& drawing) {
  if (const auto unlisted = options.unlisted.find(i); unlisted != options.unlisted.end()) {
    return unlisted->second;
  }
  std::optional<jww::DrawingError> failure = tav1::WithDrawingFile(
      platform::Env::Native(), options.files[i],
      [&](jww::CFile& file) { return drawing.LoadHeader(file); });
  if (failure) return failure->message;
  return std::nullopt;
}

// A workbook holds UTF-8 text only: a name or line that is not (a name on Linux) is the
// drawing's failure, and the drawing is left out of the table, as a failed one is.
std::optional<std::string> NotForWorkbook(const std::string& path,
                                          const tav1::Utf8MemoLines& lines) {
  if (!platform::Utf16FromUtf8(path)) {
    return "its name is not UTF-8, which a workbook cannot hold (show --json gives its bytes)";
  }
  if (!platform::Utf16FromUtf8(lines.line1) || !platform::Utf16FromUtf8(lines.line2)) {
    return "its memo lines are not text a workbook can hold";
  }
  return std::nullopt;
}

}  // namespace

int RunShow(const ShowOptions& options) {
  jww::DrawingSlot drawing;
  nlohmann::json report = nlohmann::json::array();
  size_t failed = 0;
  if (options.csv) {
    if (!options.csvShiftJis) std::cout << tav1::kUtf8Bom;
    std::cout << tav1::CsvHeader();
  }
  workbook::TextTable table;
  if (options.xlsx) table.header = {"path", "line1", "line2"};
  Progress progress(!options.json && !options.csv, "reading");
  for (size_t i = 0; i < options.files.size(); ++i) {
    const std::string& path = options.files[i];
    progress.Step(i, options.files.size(), path);
    if (const std::optional<std::string> failure = LoadFailure(options, i, drawing)) {
      ++failed;
      progress.Clear();
      ReportFileFailure(path, *failure);
      if (options.json) report.push_back(FailedFileJson(path, *failure));
      continue;
    }
    if (options.json) {
      report.push_back(LoadedFileJson(path, drawing));
    } else if (options.csv) {
      std::cout << CsvOutput(path, drawing.kiso.m_strMemo, options.csvShiftJis);
    } else if (options.xlsx) {
      tav1::Utf8MemoLines lines =
          tav1::SplitUtf8Memo(tav1::Utf8FromArchiveString(drawing.kiso.m_strMemo));
      if (const std::optional<std::string> failure = NotForWorkbook(path, lines)) {
        ++failed;
        progress.Clear();
        ReportFileFailure(path, *failure);
        continue;
      }
      table.rows.push_back({path, std::move(lines.line1), std::move(lines.line2)});
    } else {
      progress.Clear();
      const tav1::Utf8MemoLines lines =
          tav1::SplitUtf8Memo(tav1::Utf8FromArchiveString(drawing.kiso.m_strMemo));
      std::cout << Escaped(path) << '\t' << Escaped(lines.line1) << '\t' << Escaped(lines.line2)
                << '\n';
    }
  }
  progress.Clear();
  if (options.xlsx) {
    if (const std::optional<std::string> failure =
            workbook::WriteWorkbook(platform::Env::Native(), *options.xlsx, table)) {
      ReportFileFailure(*options.xlsx, *failure);
      return kExitFileFailed;
    }
  }
  if (options.json) {
    PrintJson(report);
  } else if (!options.csv) {
    const size_t total = options.files.size();
    std::cout << total << (total == 1 ? " drawing: " : " drawings: ") << total - failed
              << " readable, " << failed << " failed\n";
  }
  return failed == 0 ? kExitSuccess : kExitFileFailed;
}

}  // namespace jwwmemo
