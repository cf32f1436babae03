// `jwwmemo set`: the memo form's batch edit without the window. The FILE arguments form one
// table in argument order; given lines replace each file's lines, "%%" becomes a running
// number, and every file whose lines changed is backed up into Bak beside it and rewritten.
// Each file's result is printed as soon as it is known; an interrupt signal ends the run
// after the file at hand with the exit status 128 + the signal's number.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/commands.h"
#include "cli/escaped_text.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/progress.h"
#include "cli/repeated_files.h"
#include "memo/sjis_text.h"
#include "cli/table_execute.h"
#include "cli/usage_error.h"
#include "cli/run_options.h"
#include "platform/env.h"
#include "platform/interrupt_scope.h"
#include "platform/native_path.h"
#include "memo/add_files.h"
#include "memo/batch_execute.h"
#include "memo/char_mapping.h"
#include "memo/execute.h"
#include "memo/memo_entry.h"
#include "memo/memo_lines.h"
#include "memo/path_split.h"
#include "memo/running_numbers.h"
#include "memo/table_lines.h"
#include "memo/tav1_doc.h"

namespace jwwmemo {
namespace {

// What became of one FILE argument; row i of the table belongs to argument i.
struct FileResult {
  bool loaded = false;
  tav1::SjisText oldLine1;  // as read
  tav1::SjisText oldLine2;
  bool changed = false;
  bool refused = false;  // its table lines look like a spreadsheet's reformatting: not written
  bool written = false;
  std::optional<std::string> backup;  // where the old bytes were copied
  std::optional<std::string> error;   // UTF-8: the memo layer's message, then why
  // The modification time before the rewrite, for --keep-mtime.
  std::optional<std::filesystem::file_time_type> modified;
};

// Loads every file of a window of rows (the rows from `first` on, of `total`) into the table,
// in argument order; unreadable ones keep their "×" row so that each row's index stays its
// position in the window (a folder that could not be listed too, failed with its own reason).
// False when an interrupt stopped it.
bool LoadTable(tav1::CTav1Doc& doc, std::vector<FileResult>& results,
               const std::vector<std::string>& paths, size_t first, size_t total,
               const ExecuteOptions& options, Progress& progress) {
  results.assign(paths.size(), FileResult{});
  progress.SetPhase("reading");
  tav1::AddRules rules;
  rules.naturalOrder = false;
  rules.oneFolder = false;
  rules.skipDuplicates = false;
  rules.keepRejected = true;
  tav1::AddCallbacks callbacks;
  callbacks.beforeFile = [&](size_t i, size_t, const tav1::DrawingPath& path) {
    if (doc.Env().Interrupted()) return false;
    progress.Step(first + i, total, path.Utf8());
    return true;
  };
  size_t i = 0;
  callbacks.afterFile = [&](const tav1::AddedFile& file) {
    FileResult& result = results[i];
    if (file.outcome == tav1::AddOutcome::added) {
      result.loaded = true;
      result.oldLine1 = file.row->line1;
      result.oldLine2 = file.row->line2;
    } else {
      const auto unlisted = options.unlisted.find(first + i);
      result.error = unlisted != options.unlisted.end() ? unlisted->second : file.reason;
      progress.Clear();
      ReportFileFailure(paths[i], *result.error);
    }
    ++i;
  };
  // The arguments are native paths as the command line gave them.
  std::vector<tav1::DrawingPath> drawings;
  drawings.reserve(paths.size());
  for (const std::string& path : paths) drawings.emplace_back(path);
  return tav1::AddFiles(doc, drawings, rules, callbacks) == 0;
}

// Marks "■" a line whose text ends up different from what the file holds; a line that
// reads the same (a number that restores the old text, a character the code page writes
// under two codes) is no change and keeps the file's bytes.
bool MarkIfChanged(tav1::SjisText& line, const tav1::SjisText& asRead, tav1::Mark& mark) {
  const bool changed = !tav1::SameText(line, asRead);
  if (!changed) line = asRead;
  mark = changed ? tav1::Mark::changed : tav1::Mark::unchanged;
  return changed;
}

// Gives the loaded rows the lines of a table (apply): each line is taken when its text
// differs, and a row whose new line looks like a spreadsheet's reformatting of the drawing's
// line is refused unless accepted, reported at once.
void GiveTableLines(tav1::CTav1Doc& doc, std::vector<FileResult>& results,
                    const std::vector<std::string>& paths, const std::vector<RowLines>& lines,
                    bool acceptReformatted) {
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].loaded) continue;
    const tav1::TableLinesResult given = tav1::ApplyTableLines(
        doc.entries[i], tav1::TableLines{lines[i].line1, lines[i].line2}, acceptReformatted);
    results[i].changed = given.changed;
    if (given.refused.empty()) continue;
    results[i].refused = true;
    results[i].error = "row " + std::to_string(lines[i].tableRow) + ": " +
                       tav1::RefusedLinesText(given.refused) + "; not written";
    ReportFileFailure(paths[i], *results[i].error);
  }
}

// Gives the loaded rows their new lines and marks the lines that change.
void EditLines(tav1::CTav1Doc& doc, std::vector<FileResult>& results,
               const std::vector<RowLines>& lines,
               const std::optional<tav1::NumberingRule>& start) {
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].loaded) continue;
    if (lines[i].line1) doc.entries[i].line1 = *lines[i].line1;
    if (lines[i].line2) doc.entries[i].line2 = *lines[i].line2;
  }
  if (start) tav1::NumberRows(doc.entries, *start);
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].loaded) continue;
    tav1::MemoEntry& row = doc.entries[i];
    const bool line1Changed = MarkIfChanged(row.line1, results[i].oldLine1, row.mark1);
    const bool line2Changed = MarkIfChanged(row.line2, results[i].oldLine2, row.mark2);
    results[i].changed = line1Changed || line2Changed;
  }
}

// Takes what became of one changed row (written, or predicted on a dry run) into its
// result, reporting a failure at once.
void RecordRow(const tav1::MemoEntry& row, const tav1::RowResult& done, FileResult& result,
               const ExecuteOptions& options) {
  const bool dryRun = options.dryRun;
  switch (done.outcome) {
    case tav1::ExecuteOutcome::unchanged:
      // The drawing already held these lines when its folder's lock was taken (another run
      // wrote them since it was read): nothing was written.
      result.changed = false;
      return;
    case tav1::ExecuteOutcome::interrupted:
      return;
    case tav1::ExecuteOutcome::written:
      result.written = !dryRun;
      if (!dryRun) {
        result.backup =
            done.backupPath ? std::optional<std::string>(done.backupPath->Utf8()) : std::nullopt;
      }
      if (result.written && options.keepMtime && result.modified) {
        std::error_code timeError;
        std::filesystem::last_write_time(platform::NativePath(row.path.Utf8()), *result.modified,
                                         timeError);
      }
      return;
    case tav1::ExecuteOutcome::backupFailed:
    case tav1::ExecuteOutcome::reloadFailed:
    case tav1::ExecuteOutcome::saveFailed:
    case tav1::ExecuteOutcome::changedOnDisk:
    case tav1::ExecuteOutcome::unfinished:
      break;
  }
  // The memo layer's message (the window's text) first, when it has one, then why.
  std::string error = done.message;
  if (!error.empty() && !done.reason.empty()) error += ": ";
  error += done.reason;
  if (dryRun) error = "would not be written: " + error;
  result.error = error;
  ReportFileFailure(row.path.Utf8(), error);
}

std::optional<tav1::DrawingPath> BackupFolderOf(const tav1::MemoEntry& row,
                                                const ExecuteOptions& options) {
  return options.backup ? std::optional<tav1::DrawingPath>(tav1::BackupFolderFor(row.folder))
                        : std::nullopt;
}

void PrintLineChange(int number, const tav1::SjisText& oldLine, const tav1::SjisText& newLine) {
  if (oldLine == newLine) return;
  std::cout << "  line " << number << ": \"" << Escaped(tav1::Utf8FromSjis(oldLine))
            << "\" -> \"" << Escaped(tav1::Utf8FromSjis(newLine)) << "\"\n";
}

void PrintText(const tav1::MemoEntry& row, const FileResult& result, bool dryRun) {
  if (!result.loaded || result.error) return;  // told on stderr
  std::cout << Escaped(row.path.Utf8()) << ": ";
  if (!result.changed) {
    std::cout << "unchanged" << std::endl;
    return;
  }
  if (dryRun) {
    std::cout << "would be written";
  } else {
    std::cout << "written";
    if (result.backup) std::cout << ", old bytes in " << Escaped(*result.backup);
  }
  std::cout << '\n';
  PrintLineChange(1, result.oldLine1, row.line1);
  PrintLineChange(2, result.oldLine2, row.line2);
  std::cout << std::flush;
}

nlohmann::json ToJson(const tav1::MemoEntry& row, const FileResult& result) {
  nlohmann::json object;
  PutPath(object, row.path.Utf8());
  object["ok"] = !result.error.has_value();
  object["changed"] = result.changed;
  object["written"] = result.written;
  object["backup"] = StringOrNull(result.backup);
  object["line1"] = result.loaded ? nlohmann::json(tav1::Utf8FromSjis(row.line1)) : nullptr;
  object["line2"] = result.loaded ? nlohmann::json(tav1::Utf8FromSjis(row.line2)) : nullptr;
  object["oldLine1"] = result.loaded ? nlohmann::json(tav1::Utf8FromSjis(result.oldLine1)) : nullptr;
  object["oldLine2"] = result.loaded ? nlohmann::json(tav1::Utf8FromSjis(result.oldLine2)) : nullptr;
  object["error"] = StringOrNull(result.error);
  return object;
}

// The results as they come: text lines, or the elements of one JSON array.
class ResultPrinter {
 public:
  ResultPrinter(bool json, bool dryRun) : m_json(json), m_dryRun(dryRun) {}

  void Print(const tav1::MemoEntry& row, const FileResult& result) {
    if (!m_json) {
      PrintText(row, result, m_dryRun);
      return;
    }
    std::cout << (m_count == 0 ? "[\n" : ",\n");
    PrintJsonElement(ToJson(row, result));
    std::cout << std::flush;
    ++m_count;
  }

  void Finish() {
    if (!m_json) return;
    std::cout << (m_count == 0 ? "[]\n" : "\n]\n") << std::flush;
  }

 private:
  bool m_json;
  bool m_dryRun;
  size_t m_count = 0;
};

std::string SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
#ifdef SIGBREAK
    case SIGBREAK:
      return "SIGBREAK";
#endif
    default:
      return "signal " + std::to_string(signalNumber);
  }
}

}  // namespace

std::optional<tav1::SjisText> SjisLine(const std::string& utf8, std::string& problem) {
  const std::string mapped = tav1::MapInputCharacters(utf8);
  const tav1::SjisEncoding encoding = tav1::SjisFromUtf8(mapped);
  // CR LF separates the memo's lines: inside a line it would make the rest another line.
  const bool holdsLineBreak = mapped.find(tav1::kMemoLineBreak) != std::string::npos;
  if (encoding.complete && !holdsLineBreak) return encoding.text;
  if (holdsLineBreak) {
    problem = "a line cannot hold CR LF, which separates the memo's lines";
  } else if (!encoding.validUtf8) {
    problem = "the text is not valid UTF-8";
  } else {
    problem = "Shift_JIS cannot hold the character \"" + encoding.firstUnheld + "\"";
  }
  return std::nullopt;
}

namespace {

// Rows executed at once when no running number needs the whole table: enough for full
// batches, few enough that a table of a million rows needs little memory.
constexpr size_t kRowsAtOnce = 4096;

// What the windows of a run add up to.
struct RunTotals {
  size_t reported = 0;
  size_t changed = 0;
  size_t failed = 0;
  size_t refused = 0;
};

// One window of rows: rows [first, first + paths.size()) of `total`, loaded, given their lines,
// executed (or checked, on a dry run) and reported. False when it was interrupted.
bool ExecuteWindow(tav1::CTav1Doc& doc, const std::vector<std::string>& paths,
                   const std::vector<RowLines>& lines, size_t first, size_t total,
                   const std::optional<tav1::NumberingRule>& start, const ExecuteOptions& options,
                   Progress& progress, ResultPrinter& printer, RunTotals& totals) {
  doc.entries.clear();
  std::vector<FileResult> results;
  bool complete = LoadTable(doc, results, paths, first, total, options, progress);
  progress.Clear();
  if (options.fromTable) {
    GiveTableLines(doc, results, paths, lines, options.acceptReformatted);
  } else {
    EditLines(doc, results, lines, start);
  }
  progress.SetPhase(options.dryRun ? "checking" : "writing");

  size_t reported = 0;
  const auto report = [&](size_t i) {
    const FileResult& result = results[i];
    progress.Clear();
    if (result.error) {
      ++totals.failed;
    } else if (result.changed) {
      ++totals.changed;
    }
    if (result.refused) ++totals.refused;
    printer.Print(doc.entries[i], result);
    ++reported;
  };
  std::vector<size_t> rows(complete ? results.size() : 0);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  if (options.dryRun) {
    for (const size_t i : rows) {
      if (results[i].changed) {
        progress.Step(first + i, total, paths[i]);
        if (doc.Env().Interrupted()) break;
        RecordRow(doc.entries[i],
                  tav1::PredictRow(doc, i, BackupFolderOf(doc.entries[i], options)), results[i],
                  options);
      }
      report(i);
    }
  } else {
    // The drawings are written in batches whose flushes are grouped; each file's result is
    // still printed in table order, as soon as its batch is on disk.
    tav1::BatchCallbacks callbacks;
    callbacks.backupFolder = [&](const tav1::MemoEntry& row) { return BackupFolderOf(row, options); };
    callbacks.beforeRow = [&](size_t i) {
      progress.Step(first + i, total, paths[i]);
      if (options.keepMtime) {
        std::error_code timeError;
        const auto modified =
            std::filesystem::last_write_time(platform::NativePath(paths[i]), timeError);
        if (!timeError) results[i].modified = modified;
      }
      return true;
    };
    callbacks.afterRow = [&](size_t i, const tav1::RowResult& done) {
      RecordRow(doc.entries[i], done, results[i], options);
      report(i);
    };
    const durable::RunOptions run = RunOptionsFor(options.wait);
    callbacks.wait = run.wait;
    callbacks.waiting = [&, tell = run.waiting](const std::string& folder) {
      progress.Clear();
      tell(folder);
    };
    tav1::ExecuteRowsInBatches(doc, rows, callbacks);
  }
  totals.reported += reported;
  return complete && reported == results.size();
}

}  // namespace

int ExecuteTable(const RowSource& source, const std::optional<tav1::NumberingRule>& start,
                 const ExecuteOptions& options) {
  const platform::InterruptScope interrupts;
  tav1::CTav1Doc doc(platform::Env::Native());
  Progress progress(!options.json);
  ResultPrinter printer(options.json, options.dryRun);
  const size_t total = source.Size();
  const size_t window = start ? std::max<size_t>(total, 1) : kRowsAtOnce;
  RunTotals totals;
  bool complete = true;
  std::vector<std::string> paths;
  std::vector<RowLines> lines;
  for (size_t first = 0; first < total && complete; first += window) {
    paths.clear();
    lines.clear();
    source.Take(first, std::min(total, first + window), paths, lines);
    complete = ExecuteWindow(doc, paths, lines, first, total, start, options, progress, printer,
                             totals);
  }
  progress.Clear();
  printer.Finish();
  if (!complete || interrupts.Signal() != 0) {
    const int signalNumber = interrupts.Signal() != 0 ? interrupts.Signal() : SIGINT;
    std::cerr << "jwwmemo: interrupted by " << SignalName(signalNumber) << "; " << totals.reported
              << " of " << total
              << " files were processed as reported above, the others were left as they were\n";
    return kExitInterruptedBase + signalNumber;
  }
  if (!options.json) {
    std::cout << total << (total == 1 ? " drawing: " : " drawings: ") << totals.changed
              << (options.dryRun ? " would be written, " : " written, ")
              << total - totals.changed - totals.failed << " unchanged, " << totals.failed
              << " failed\n";
  }
  if (totals.refused > 0) {
    std::cerr << "jwwmemo apply: " << totals.refused
              << (totals.refused == 1 ? " row was" : " rows were")
              << " not written: the table's value looks like a spreadsheet's reformatting of the "
                 "drawing's line (zeros dropped, a date, an exponent, an error value or a "
                 "formula's result). Check those cells, or give --accept-reformatted to write "
                 "them as they are\n";
  }
  return totals.failed == 0 ? kExitSuccess : kExitFileFailed;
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
    if (!options.start && (*line)->Bytes().find(tav1::kNumberPlaceholder) != std::string::npos) {
      std::cerr << "jwwmemo set: warning: " << option
                << " holds \"%%\", which only --start replaces by a number; it is written as "
                   "it is\n";
    }
  }
  if (const std::optional<tav1::Clash> clash = FindClash(options.files, options.backup)) {
    const std::string& first = options.files[clash->first];
    const std::string& second = options.files[clash->second];
    switch (clash->kind) {
      case tav1::Clash::sameDrawing:
        return UsageError("set", second + " names the same file as " + first + "; give each file once",
                          options.json);
      case tav1::Clash::backupOfAnother:
        // Rewriting the first would put its old bytes where the second one's are.
        return UsageError("set",
                          second + " is the backup copy of " + first +
                              " (FOLDER/Bak/NAME); give only the drawings, or use --no-backup",
                          options.json);
      case tav1::Clash::sameBackup:
        return UsageError("set",
                          "the backups of " + first + " and " + second +
                              " would be one file (their folders' Bak is one folder); write them "
                              "in two runs, or use --no-backup",
                          options.json);
    }
  }

  ExecuteOptions execute;
  execute.backup = options.backup;
  execute.dryRun = options.dryRun;
  execute.json = options.json;
  execute.keepMtime = options.keepMtime;
  execute.unlisted = options.unlisted;
  execute.wait = options.wait;
  // Every FILE argument with the same lines.
  class FileRows : public RowSource {
   public:
    FileRows(const std::vector<std::string>& files, const RowLines& lines)
        : m_files(files), m_lines(lines) {}
    size_t Size() const override { return m_files.size(); }
    void Take(size_t begin, size_t end, std::vector<std::string>& paths,
              std::vector<RowLines>& lines) const override {
      paths.insert(paths.end(), m_files.begin() + static_cast<long>(begin),
                   m_files.begin() + static_cast<long>(end));
      lines.insert(lines.end(), end - begin, m_lines);
    }

   private:
    const std::vector<std::string>& m_files;
    const RowLines& m_lines;
  };
  return ExecuteTable(FileRows(options.files, lines), options.start, execute);
}

}  // namespace jwwmemo
