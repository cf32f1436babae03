// `jwwmemo set`: the memo form's batch edit without the window. The FILE arguments form one
// table in argument order; given lines replace each file's lines, "%%" becomes a running
// number, and every file whose lines changed is backed up into Bak beside it and rewritten.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/repeated_files.h"
#include "cli/sjis_text.h"
#include "cli/stderr_message_sink.h"
#include "format/file_services.h"
#include "memo/execute.h"
#include "memo/memo_entry.h"
#include "memo/memo_lines.h"
#include "memo/path_split.h"
#include "memo/running_numbers.h"
#include "memo/tav1_doc.h"

namespace jwwmemo {
namespace {

// What became of one FILE argument; row i of the table belongs to argument i.
struct FileResult {
  bool loaded = false;
  std::string oldLine1;  // Shift_JIS, as read
  std::string oldLine2;
  bool changed = false;
  bool written = false;
  std::optional<std::string> backup;  // where the old bytes were copied
  std::optional<std::string> error;   // UTF-8
};

// The Shift_JIS form of a --line option, or nothing after telling why it cannot be had.
std::optional<std::string> LineArgument(const char* option, const std::string& utf8) {
  const SjisEncoding encoding = SjisFromUtf8(utf8);
  // CR LF separates the memo's lines: inside a line it would make the rest another line.
  const bool holdsLineBreak = utf8.find(tav1::kMemoLineBreak) != std::string::npos;
  if (encoding.complete && !holdsLineBreak) return encoding.bytes;
  std::cerr << "jwwmemo set: " << option << ": ";
  if (holdsLineBreak) {
    std::cerr << "a line cannot hold CR LF, which separates the memo's lines";
  } else if (!encoding.validUtf8) {
    std::cerr << "the text is not valid UTF-8";
  } else {
    std::cerr << "Shift_JIS cannot hold the character \"" << encoding.firstUnheld << "\"";
  }
  std::cerr << "; no file was touched\n";
  return std::nullopt;
}

std::string LastErrorText(const tav1::CTav1Doc& doc, const char* fallback) {
  return doc.LastError() ? doc.LastError()->message : fallback;
}

// Loads every file into the table, in argument order; unreadable ones keep their "×" row so
// that each row's index stays its argument position.
std::vector<FileResult> LoadTable(tav1::CTav1Doc& doc, StderrMessageSink& messages,
                                  const std::vector<std::string>& paths) {
  std::vector<FileResult> results(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    tav1::MemoEntry row;
    row.path = paths[i];
    tav1::SplitPath(row);
    doc.pending.push_back(std::move(row));

    messages.SetCurrentPath(paths[i]);
    doc.LoadMemo(i);
    tav1::MemoEntry& loaded = doc.pending[i];
    if (loaded.mark1 == tav1::kMarkFailed) {
      results[i].error = LastErrorText(doc, "could not be read");
      ReportFileFailure(paths[i], *results[i].error);
      continue;
    }
    loaded.mark1 = tav1::kMarkUnchanged;
    loaded.mark2 = tav1::kMarkUnchanged;
    results[i].loaded = true;
    results[i].oldLine1 = loaded.line1;
    results[i].oldLine2 = loaded.line2;
  }
  doc.entries = std::move(doc.pending);
  doc.pending.clear();
  return results;
}

// Gives the loaded rows their new lines and marks "■" each line that ends up different from
// what the file holds (a number that restores the old text is no change).
void EditLines(tav1::CTav1Doc& doc, std::vector<FileResult>& results,
               const std::optional<std::string>& line1, const std::optional<std::string>& line2,
               const std::optional<int32_t>& start) {
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].loaded) continue;
    if (line1) doc.entries[i].line1 = *line1;
    if (line2) doc.entries[i].line2 = *line2;
  }
  if (start) tav1::NumberRows(doc.entries, *start);
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].loaded) continue;
    tav1::MemoEntry& row = doc.entries[i];
    const bool line1Changed = row.line1 != results[i].oldLine1;
    const bool line2Changed = row.line2 != results[i].oldLine2;
    row.mark1 = line1Changed ? tav1::kMarkChanged : tav1::kMarkUnchanged;
    row.mark2 = line2Changed ? tav1::kMarkChanged : tav1::kMarkUnchanged;
    results[i].changed = line1Changed || line2Changed;
  }
}

void WriteChangedRows(tav1::CTav1Doc& doc, StderrMessageSink& messages,
                      std::vector<FileResult>& results, bool backup) {
  for (size_t i = 0; i < results.size(); ++i) {
    FileResult& result = results[i];
    if (!result.changed) continue;
    const tav1::MemoEntry& row = doc.entries[i];
    messages.SetCurrentPath(row.path);
    const std::optional<std::string> backupFolder =
        backup ? std::optional<std::string>(tav1::BackupFolderFor(row.folder)) : std::nullopt;
    switch (tav1::ExecuteRow(doc, i, backupFolder)) {
      case tav1::ExecuteOutcome::unchanged:
        break;
      case tav1::ExecuteOutcome::written:
        result.written = true;
        if (backupFolder) result.backup = *backupFolder + tav1::kPathSeparator + row.fileName;
        break;
      case tav1::ExecuteOutcome::backupFailed:
        // The memo layer has told the user; its message names the failure.
        result.error = messages.LastMessage();
        break;
      case tav1::ExecuteOutcome::reloadFailed:
        result.error = LastErrorText(doc, "could not be read again");
        ReportFileFailure(row.path, *result.error);
        break;
      case tav1::ExecuteOutcome::saveFailed:
        result.error = messages.LastMessage() + ": " + LastErrorText(doc, "write failed");
        if (doc.LastError()) ReportFileFailure(row.path, doc.LastError()->message);
        break;
    }
  }
}

void PrintLineChange(int number, const std::string& oldLine, const std::string& newLine) {
  if (oldLine == newLine) return;
  std::cout << "  line " << number << ": \"" << Utf8FromSjis(oldLine) << "\" -> \""
            << Utf8FromSjis(newLine) << "\"\n";
}

void PrintText(const tav1::MemoEntry& row, const FileResult& result, bool dryRun) {
  if (!result.loaded || result.error) return;  // told on stderr
  std::cout << row.path << ": ";
  if (!result.changed) {
    std::cout << "unchanged\n";
    return;
  }
  if (dryRun) {
    std::cout << "would be written";
  } else {
    std::cout << "written";
    if (result.backup) std::cout << ", old bytes in " << *result.backup;
  }
  std::cout << '\n';
  PrintLineChange(1, result.oldLine1, row.line1);
  PrintLineChange(2, result.oldLine2, row.line2);
}

nlohmann::json ToJson(const tav1::MemoEntry& row, const FileResult& result) {
  nlohmann::json object;
  object["path"] = row.path;
  object["ok"] = !result.error.has_value();
  object["changed"] = result.changed;
  object["written"] = result.written;
  object["backup"] = StringOrNull(result.backup);
  object["line1"] = result.loaded ? nlohmann::json(Utf8FromSjis(row.line1)) : nullptr;
  object["line2"] = result.loaded ? nlohmann::json(Utf8FromSjis(row.line2)) : nullptr;
  object["error"] = StringOrNull(result.error);
  return object;
}

}  // namespace

int RunSet(const SetOptions& options) {
  // Every argument is checked before the first file is opened.
  std::optional<std::string> line1;
  std::optional<std::string> line2;
  if (options.line1 && !(line1 = LineArgument("--line1", *options.line1))) return kExitUsage;
  if (options.line2 && !(line2 = LineArgument("--line2", *options.line2))) return kExitUsage;
  if (const auto repeated = FindRepeatedFile(options.files)) {
    std::cerr << "jwwmemo set: " << options.files[repeated->second] << " names the same file as "
              << options.files[repeated->first] << "; give each file once\n";
    return kExitUsage;
  }

  StderrMessageSink messages;
  tav1::CTav1Doc doc(jww::FileServices::Native(), messages);
  std::vector<FileResult> results = LoadTable(doc, messages, options.files);
  EditLines(doc, results, line1, line2, options.start);
  if (!options.dryRun) WriteChangedRows(doc, messages, results, options.backup);

  nlohmann::json report = nlohmann::json::array();
  bool allProcessed = true;
  for (size_t i = 0; i < results.size(); ++i) {
    allProcessed = allProcessed && !results[i].error;
    if (options.json) {
      report.push_back(ToJson(doc.entries[i], results[i]));
    } else {
      PrintText(doc.entries[i], results[i], options.dryRun);
    }
  }
  if (options.json) PrintJson(report);
  return allProcessed ? kExitSuccess : kExitFileFailed;
}

}  // namespace jwwmemo
