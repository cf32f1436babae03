// `jwwmemo set`: the memo form's batch edit without the window. The FILE arguments form one
// table in argument order; given lines replace each file's lines, "%%" becomes a running
// number, and every file whose lines changed is backed up into Bak beside it and rewritten.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/commands.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/progress.h"
#include "cli/repeated_files.h"
#include "cli/sjis_text.h"
#include "cli/stderr_message_sink.h"
#include "cli/table_execute.h"
#include "cli/usage_error.h"
#include "format/file_services.h"
#include "memo/char_mapping.h"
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

std::string LastErrorText(const tav1::CTav1Doc& doc, const char* fallback) {
  return doc.LastError() ? doc.LastError()->message : fallback;
}

// Loads every file into the table, in argument order; unreadable ones keep their "×" row so
// that each row's index stays its argument position.
std::vector<FileResult> LoadTable(tav1::CTav1Doc& doc, StderrMessageSink& messages,
                                  const std::vector<std::string>& paths, Progress& progress) {
  std::vector<FileResult> results(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    progress.Step(i, paths.size(), paths[i]);
    tav1::MemoEntry row;
    row.path = paths[i];
    tav1::SplitPath(row);
    doc.pending.push_back(std::move(row));

    messages.SetCurrentPath(paths[i]);
    doc.LoadMemo(i);
    tav1::MemoEntry& loaded = doc.pending[i];
    if (loaded.mark1 == tav1::kMarkFailed) {
      results[i].error = LastErrorText(doc, "could not be read");
      progress.Clear();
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
               const std::vector<RowLines>& lines, const std::optional<int32_t>& start) {
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].loaded) continue;
    if (lines[i].line1) doc.entries[i].line1 = *lines[i].line1;
    if (lines[i].line2) doc.entries[i].line2 = *lines[i].line2;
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
                      std::vector<FileResult>& results, const ExecuteOptions& options,
                      Progress& progress) {
  const bool backup = options.backup;
  for (size_t i = 0; i < results.size(); ++i) {
    FileResult& result = results[i];
    if (!result.changed) continue;
    const tav1::MemoEntry& row = doc.entries[i];
    progress.Step(i, results.size(), row.path);
    messages.SetCurrentPath(row.path);
    std::error_code timeError;
    std::filesystem::file_time_type modified{};
    if (options.keepMtime) modified = std::filesystem::last_write_time(row.path, timeError);
    const std::optional<std::string> backupFolder =
        backup ? std::optional<std::string>(tav1::BackupFolderFor(row.folder)) : std::nullopt;
    switch (tav1::ExecuteRow(doc, i, backupFolder)) {
      case tav1::ExecuteOutcome::unchanged:
        break;
      case tav1::ExecuteOutcome::written:
        result.written = true;
        if (options.keepMtime && !timeError) {
          std::filesystem::last_write_time(row.path, modified, timeError);
        }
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
  PutPath(object, row.path);
  object["ok"] = !result.error.has_value();
  object["changed"] = result.changed;
  object["written"] = result.written;
  object["backup"] = StringOrNull(result.backup);
  object["line1"] = result.loaded ? nlohmann::json(Utf8FromSjis(row.line1)) : nullptr;
  object["line2"] = result.loaded ? nlohmann::json(Utf8FromSjis(row.line2)) : nullptr;
  object["oldLine1"] = result.loaded ? nlohmann::json(Utf8FromSjis(result.oldLine1)) : nullptr;
  object["oldLine2"] = result.loaded ? nlohmann::json(Utf8FromSjis(result.oldLine2)) : nullptr;
  object["error"] = StringOrNull(result.error);
  return object;
}

}  // namespace

std::optional<std::string> SjisLine(const std::string& utf8, std::string& problem) {
  const std::string mapped = tav1::MapInputCharacters(utf8);
  const SjisEncoding encoding = SjisFromUtf8(mapped);
  // CR LF separates the memo's lines: inside a line it would make the rest another line.
  const bool holdsLineBreak = mapped.find(tav1::kMemoLineBreak) != std::string::npos;
  if (encoding.complete && !holdsLineBreak) return encoding.bytes;
  if (holdsLineBreak) {
    problem = "a line cannot hold CR LF, which separates the memo's lines";
  } else if (!encoding.validUtf8) {
    problem = "the text is not valid UTF-8";
  } else {
    problem = "Shift_JIS cannot hold the character \"" + encoding.firstUnheld + "\"";
  }
  return std::nullopt;
}

int ExecuteTable(const std::vector<std::string>& paths, const std::vector<RowLines>& lines,
                 const std::optional<int32_t>& start, const ExecuteOptions& options) {
  StderrMessageSink messages;
  tav1::CTav1Doc doc(jww::FileServices::Native(), messages);
  Progress progress(!options.json);
  std::vector<FileResult> results = LoadTable(doc, messages, paths, progress);
  EditLines(doc, results, lines, start);
  if (!options.dryRun) WriteChangedRows(doc, messages, results, options, progress);
  progress.Clear();

  nlohmann::json report = nlohmann::json::array();
  bool allProcessed = true;
  size_t changed = 0;
  size_t failed = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    allProcessed = allProcessed && !results[i].error;
    if (results[i].error) {
      ++failed;
    } else if (results[i].changed) {
      ++changed;
    }
    if (options.json) {
      report.push_back(ToJson(doc.entries[i], results[i]));
    } else {
      PrintText(doc.entries[i], results[i], options.dryRun);
    }
  }
  if (options.json) {
    PrintJson(report);
  } else {
    std::cout << results.size() << (results.size() == 1 ? " drawing: " : " drawings: ") << changed
              << (options.dryRun ? " would be written, " : " written, ")
              << results.size() - changed - failed << " unchanged, " << failed << " failed\n";
  }
  return allProcessed ? kExitSuccess : kExitFileFailed;
}

int RunSet(const SetOptions& options) {
  // Every argument is checked before the first file is opened.
  if (!options.line1 && !options.line2 && !options.start) {
    return UsageError("set", "nothing to set: give --line1, --line2 or --start", options.json);
  }
  RowLines lines;
  for (const auto& [option, given, line] :
       {std::tuple{"--line1", &options.line1, &lines.line1},
        std::tuple{"--line2", &options.line2, &lines.line2}}) {
    if (!*given) continue;
    std::string problem;
    *line = SjisLine(**given, problem);
    if (!*line) {
      return UsageError("set", std::string(option) + ": " + problem + "; no file was touched",
                        options.json);
    }
    if (!options.start && (*line)->find("%%") != std::string::npos) {
      std::cerr << "jwwmemo set: warning: " << option
                << " holds \"%%\", which only --start replaces by a number; it is written as "
                   "it is\n";
    }
  }
  if (const auto repeated = FindRepeatedFile(options.files)) {
    return UsageError("set",
                      options.files[repeated->second] + " names the same file as " +
                          options.files[repeated->first] + "; give each file once",
                      options.json);
  }

  ExecuteOptions execute;
  execute.backup = options.backup;
  execute.dryRun = options.dryRun;
  execute.json = options.json;
  execute.keepMtime = options.keepMtime;
  return ExecuteTable(options.files, std::vector<RowLines>(options.files.size(), lines),
                      options.start, execute);
}

}  // namespace jwwmemo
