/*
 * Runs the three commands of the table menu against the rows the document holds in memory: writing
 * them out as CSV, merging a table file into them, and swapping one drawing with its copy in Bak.
 * Each command first settles its choices and checks, showing a message or leaving quietly when it
 * cannot go on, and then acts. The import works in a fixed order: read, plan, add the drawings,
 * match rows to files, set the lines, and ask about refused values last. The import and the
 * restore end by refreshing the grid, while the export leaves the rows alone.
 */
#include "memo/table_menu_commands.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "durable/file_contents.h"
#include "memo/memo_messages.h"
#include "memo/memo_table.h"
#include "memo/path_split.h"
#include "memo/restore_row.h"
#include "memo/same_drawing.h"
#include "memo/table_file.h"
#include "memo/table_lines.h"
#include "memo/table_plan.h"

namespace tav1 {
namespace {

// The refused rows a question lists by name; the others are counted.
constexpr size_t kRefusedRowsListed = 10;

// The length test must come first, since stepping back from the end by more than the text holds
// would leave the string.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) {
                      const auto lower = [](char c) {
                        // Folding covers ASCII letters alone, so 'V' becomes 'v' while the bytes
                        // of Japanese UTF-8 characters pass unchanged, whatever the locale.
                        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                      };
                      return lower(a) == lower(b);
                    });
}

// Puts the path into a scratch row so that SplitPath, which works on rows, cuts the name; the row
// is then dropped.
std::string FileNameOf(const std::string& path) {
  MemoEntry row;
  row.path = DrawingPath(path);
  SplitPath(row);
  return row.fileName.Utf8();
}

// Writes `bytes` as the file at `path`: into a new file beside it, flushed, then given the
// name, so that a failed export leaves an earlier file of that name as it was. The new file
// is made as the user's programs make files, with their permissions.
platform::Status WriteFileWhole(platform::Env& env, const std::string& path,
                                const std::string& bytes) {
  // The temporary name extends the target's own path, so both lie in one folder and the rename
  // need not cross file systems. The random part keeps two exports to the same name apart.
  const std::string temporary = path + ".tav1-" + env.RandomHex(8) + ".tmp";
  platform::Result<std::unique_ptr<platform::File>> file = env.CreateNewForUser(temporary);
  // No file was made at this point, so there is nothing to remove.
  if (!file) return file.GetStatus().WithContext(temporary);
  platform::Status status = (*file)->Write(bytes.data(), bytes.size());
  // The flush comes before the rename; otherwise a crash could leave the final name on contents
  // that never reached the disk.
  if (status.IsOk()) status = (*file)->Sync();
  // Close runs even after a failed write, so the handle is released before the rename or the
  // removal. Its own status counts only when nothing failed earlier, which keeps the first error
  // as the one reported.
  const platform::Status closed = (*file)->Close();
  if (status.IsOk()) status = closed;
  if (status.IsOk()) status = env.Rename(temporary, path);
  // The removal's result is dropped, because the caller needs the reason the export failed.
  if (!status.IsOk()) env.Remove(temporary);
  return status;
}

// Why a file could not be read or written, in Japanese; the system's own words where they are
// the only ones.
std::string StatusTextJa(const platform::Status& status) {
  switch (status.GetKind()) {
    case platform::Status::notFound:
      return "ファイルまたはフォルダがありません";
    case platform::Status::alreadyExists:
      return "同じ名前のものがあります";
    case platform::Status::accessDenied:
      return "権限がないか、読み取り専用です";
    case platform::Status::notRegular:
      return "ファイルではありません";
    case platform::Status::inUse:
      return "ほかのプログラムが使っています";
    case platform::Status::diskFull:
      return "ディスクに空きがありません";
    default:
      return status.Message();
  }
}

// A row whose table lines were not taken, for the question that lists them.
struct RefusedRow {
  // The row number in the table file, which the user can look up there, not the position in the
  // grid.
  size_t number = 0;
  std::string fileName;
  // Index into the document's entries, used to reach the row again after the question.
  size_t entry = 0;
  // Points into the plan's rows and owns nothing, so the plan must outlive this record and its
  // rows must not move.
  const TableLines* lines = nullptr;
  std::vector<RefusedLine> refused;
};

// The heading gives the full number of rows and the list stops at the limit: with 12 refused rows,
// 10 are listed and the last line counts 2 more.
std::string RefusedQuestion(const std::vector<RefusedRow>& rows) {
  std::string text = "次の " + std::to_string(rows.size()) +
                     " 行の値は、表計算ソフトが書き換えたように見えます(図面の今の行→表の値):\n";
  for (size_t k = 0; k < rows.size() && k < kRefusedRowsListed; ++k) {
    text += std::to_string(rows[k].number) + " 行目 " + rows[k].fileName + ": " +
            RefusedLinesTextJa(rows[k].refused) + "\n";
  }
  if (rows.size() > kRefusedRowsListed) {
    text += "ほか " + std::to_string(rows.size() - kRefusedRowsListed) + " 行\n";
  }
  text += "\nこのまま読み込みますか?「いいえ」ならこれらの行は変えません。";
  return text;
}

}  // namespace

const char* TableFileSuffix(TableFileType type) {
  switch (type) {
    case TableFileType::csv:
      return ".csv";
  }
  return "";
}

std::string WithTableSuffix(const std::string& path, TableFileType type) {
  const std::string suffix = TableFileSuffix(type);
  // The suffix is looked for in the file name as SplitPath cuts it, not in the path as a whole.
  if (EndsWithIgnoringCase(FileNameOf(path), suffix)) return path;
  return path + suffix;
}

// Keeps references without owning them, so all three objects must outlive this one.
TableMenuCommands::TableMenuCommands(MemoCommands& commands, WindowServices& window,
                                     TableMenuServices& services)
    : m_commands(commands), m_window(window), m_services(services) {}

void TableMenuCommands::Export() {
  const std::vector<MemoEntry>& entries = m_commands.Doc().entries;
  if (entries.empty()) {
    m_window.ShowMessage(std::string(kMsgChooseFiles));
    return;
  }
  const std::optional<ExportChoice> choice = m_services.ChooseExportPath(StartFolder());
  if (!choice || choice->path.empty()) return;
  const std::string path = WithTableSuffix(choice->path, choice->type);
  platform::Env& env = m_commands.Doc().Env();
  // The dialog asked about the name it gave; the name with its suffix is asked about here.
  if (path != choice->path && env.Info(path) &&
      !m_services.Ask(path + " は既にあります。\n上書きしますか?")) {
    return;
  }

  // The byte order mark leads the file so that spreadsheet programs take the text as UTF-8 instead
  // of the system's code page.
  std::string csv(kUtf8Bom);
  csv += CsvHeader();
  for (const MemoEntry& row : entries) {
    // The lines come from the rows in memory, where they are Shift_JIS, and are converted for the
    // UTF-8 file; no drawing is opened here.
    csv += CsvRecord(row.path.Utf8(), Utf8FromSjis(row.line1), Utf8FromSjis(row.line2));
  }
  if (const platform::Status written = WriteFileWhole(env, path, csv); !written.IsOk()) {
    m_window.ShowMessage("表を書き出せませんでした: " + path + "\n" + StatusTextJa(written));
  }
}

void TableMenuCommands::Import() {
  const std::string tablePath = m_services.ChooseTablePath(StartFolder());
  if (tablePath.empty()) return;
  const std::string failure = "表を読み込めません: " + tablePath + "\n";
  CTav1Doc& doc = m_commands.Doc();
  platform::Env& env = doc.Env();

  // Every row is checked before the table changes.
  TableReadResult table;
  {
    // The inner block frees the raw bytes as soon as they are parsed. The parsed table lives on,
    // so it must not refer back into them.
    const platform::Result<std::string> bytes = durable::ReadWholeFile(env, tablePath);
    if (!bytes) {
      m_window.ShowMessage(failure + StatusTextJa(bytes.GetStatus()));
      return;
    }
    table = ReadTableBytes(*bytes);
  }
  if (table.problem) {
    m_window.ShowMessage(failure + TableProblemTextJa(*table.problem));
    return;
  }
  // Backups are included in the check (the last argument), so a table that lists a drawing
  // together with its Bak copy is turned down as a whole, before any row is added.
  const TablePlan plan = PlanTable(env, table.rows, TableFolderOf(tablePath), true);
  if (plan.problem) {
    m_window.ShowMessage(failure + TableProblemTextJa(*plan.problem));
    return;
  }
  // Unknown columns do not stop the import. They are told only once the table has passed its
  // checks, so a refused table gives a single message.
  if (!table.ignoredColumns.empty()) {
    std::string names;
    for (const std::string& name : table.ignoredColumns) {
      names += (names.empty() ? "" : ", ") + name;
    }
    m_window.ShowMessage("表の次の列は読みません: " + names +
                         "\n(読むのは path、line1、line2 の列です)");
  }

  std::vector<DrawingPath> paths;
  paths.reserve(plan.rows.size());
  // Copied, not moved: the plan's paths are needed again below to find each row's file.
  for (const PlannedRow& row : plan.rows) paths.push_back(row.path);
  m_commands.AddPaths(std::move(paths));

  // Each row goes to the table row of its drawing, by what the file is: a row added just now,
  // or one the table held already under another name. Rows whose drawing was not added (of
  // another folder, unreadable) were told by the adding.
  std::vector<MemoEntry>& entries = doc.entries;
  // Keyed by volume and file number, so two names of one file meet. It is built after the adding,
  // which may have put in new rows. Should two entries be the same file, emplace keeps the first
  // and the lines go to that one.
  std::map<std::pair<uint64_t, uint64_t>, size_t> entryOfFile;
  for (size_t k = 0; k < entries.size(); ++k) {
    if (const std::optional<platform::FileId> id = FileIdOf(env, entries[k].path)) {
      entryOfFile.emplace(std::pair(id->volume, id->file), k);
    }
  }
  std::vector<RefusedRow> refused;
  for (const PlannedRow& row : plan.rows) {
    const std::optional<platform::FileId> id = FileIdOf(env, row.path);
    if (!id) continue;
    const auto entry = entryOfFile.find(std::pair(id->volume, id->file));
    if (entry == entryOfFile.end()) continue;
    // With false the spreadsheet guard is on, and values that look rewritten come back in
    // `refused` instead of being forced in.
    TableLinesResult result = ApplyTableLines(entries[entry->second], row.lines, false);
    if (!result.refused.empty()) {
      refused.push_back({row.number, entries[entry->second].fileName.Utf8(), entry->second,
                         &row.lines, std::move(result.refused)});
    }
  }
  // One question covers all refused rows. After a yes the same lines are applied with the guard
  // off, through the stored indices and pointers, so neither the entries nor the plan may be
  // changed between the two passes.
  if (!refused.empty() && m_services.Ask(RefusedQuestion(refused))) {
    for (const RefusedRow& row : refused) ApplyTableLines(entries[row.entry], *row.lines, true);
  }
  // Needed even after a no, since drawings may have been added and other rows set by then.
  m_commands.RefreshGrid();
}

void TableMenuCommands::RestoreSelected() {
  const int gridRow = m_window.SelectedGridRow();
  // A negative grid row means no selection. A grid row without an entry gives null and ends in the
  // same message.
  const MemoEntry* shown = gridRow >= 0 ? m_commands.RowAtGrid(gridRow) : nullptr;
  if (shown == nullptr) {
    m_window.ShowMessage(std::string(kMsgChooseFiles));
    return;
  }
  CTav1Doc& doc = m_commands.Doc();
  // The subtraction is valid only because the pointer refers to an element of doc.entries; the
  // restore takes that position, not the pointer.
  const size_t index = static_cast<size_t>(shown - doc.entries.data());
  // Copied now so that the messages after the restore do not depend on the row it works on.
  const std::string name = shown->fileName.Utf8();
  std::string question = name +
                         " を Bak のファイルと入れ替えて元に戻しますか?\n"
                         "今の内容は Bak に移ります(もう一度戻すと今の内容に戻ります)。";
  // One changed line is enough for the warning, because the restore discards unapplied edits of
  // the row.
  if (shown->mark1 == Mark::changed || shown->mark2 == Mark::changed) {
    question += "\nこの行の「実　行」していない変更(■)は捨てられます。";
  }
  if (!m_services.Ask(question)) return;

  const RestoreResult result = RestoreTableRow(doc, index);
  switch (result.outcome) {
    case RestoreOutcome::restored:
      break;
    case RestoreOutcome::noBackup:
      m_window.ShowMessage(name + " を元に戻せません: Bak にコピーがありません\n(" +
                           result.backupPath.Utf8() + ")");
      break;
    case RestoreOutcome::failed:
      m_window.ShowMessage(name + " を元に戻せませんでした。図面も Bak のコピーも元のままです\n" +
                           result.error.value_or(""));
      break;
    case RestoreOutcome::unfinished:
      m_window.ShowMessage(name + std::string(kMsgSuffixUnfinished) + "\n" +
                           result.error.value_or(""));
      break;
  }
  // Reached after every outcome, failures included, so the grid shows the rows as they now stand.
  m_commands.RefreshGrid();
}

}  // namespace tav1
