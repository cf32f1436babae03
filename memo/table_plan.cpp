/*
 * Turns parsed table rows into drawing paths and Shift_JIS lines, and finds the first thing that
 * makes the table unusable. A row's path is resolved against the table's folder, then its cells
 * are converted, and once all rows have passed the paths are compared as a set for clashes.
 * PlanTable keeps the planned rows while CheckTable keeps only their paths, but both go through
 * PlanRow and ClashProblem in the same order and so report the same problem.
 */
#include "memo/table_plan.h"

#include <utility>

#include "memo/char_mapping.h"
#include "memo/memo_entry.h"
#include "memo/path_split.h"
#include "memo/same_drawing.h"

namespace tav1 {
namespace {

// The Shift_JIS form of a line's cell, or the problem with it.
std::optional<SjisText> SjisLine(size_t number, const char* column,
                                 std::string_view utf8, std::optional<TableProblem>& problem) {
  // The characters are mapped before the conversion, so a variant that has a form in the code page
  // is not reported as one Shift_JIS cannot hold.
  SjisEncoding encoding = SjisFromUtf8(MapInputCharacters(utf8));
  if (encoding.complete) return std::move(encoding.text);
  TableProblem bad;
  // Broken UTF-8 and a valid character outside Shift_JIS both leave the encoding incomplete; this
  // tells them apart for the message.
  bad.kind = encoding.validUtf8 ? TableProblem::notSjis : TableProblem::notUtf8;
  bad.row = number;
  bad.column = column;
  bad.detail = encoding.firstUnheld;
  problem = std::move(bad);
  return std::nullopt;
}

}  // namespace

// For "/data/tables/memo.csv" this gives "/data/tables/", and the separator at the end lets a
// relative path be appended directly.
DrawingPath TableFolderOf(const std::string& tablePath) {
  MemoEntry row;
  row.path = DrawingPath(tablePath);
  SplitPath(row);
  return row.folder;
}

bool IsAbsolutePath(std::string_view path) {
#ifdef _WIN32
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return true;
  // The drive test needs two characters, so a one-letter name is never indexed past its end.
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
#else
  return !path.empty() && path[0] == '/';
#endif
}

DrawingPath ResolveTablePath(std::string_view path, const DrawingPath& tableFolder) {
  // With no table folder the path is kept exactly as written, a leading "./" included, and stays
  // relative to the current folder.
  if (IsAbsolutePath(path) || tableFolder.empty()) return DrawingPath(std::string(path));
  // Leading "./" and "../" are taken off as text, each "../" with the folder's last part:
  // "../図面/a.jww" beside /data/tables/ is /data/図面/a.jww, as the user reads it (the adding
  // rules compare folders as text). The separators stay as the folder and the table wrote them.
  std::string base = tableFolder.Utf8();
  const auto isSeparator = [](char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
  };
  // Each pass takes one leading part: "../../a.jww" from /data/tables/ shortens the base to
  // /data/, then to /, and gives /a.jww. The first ordinary part ends the loop, so "a/../b.jww"
  // keeps its "..".
  for (;;) {
    size_t end = 0;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (end == path.size()) break;  // the file name
    const std::string_view part = path.substr(0, end);
    if (part == ".") {
      path.remove_prefix(end + 1);
      continue;
    }
    if (part != "..") break;
    // The folder's last part, unless there is none to take ("/", "C:\\") or it is ".." itself.
    const std::string_view folder = std::string_view(base).substr(0, base.size() - 1);
    size_t cut = folder.size();
    while (cut > 0 && !isSeparator(folder[cut - 1])) --cut;
    const std::string_view last = folder.substr(cut);
    const bool drive = cut == 0 && last.find(':') != std::string_view::npos;
    if (last.empty() || last == ".." || last == "." || drive) break;
    // Cuts just after the previous separator, so the base still ends with one unless it became
    // empty.
    base.resize(cut);
    path.remove_prefix(end + 1);
  }
  return DrawingPath(base + std::string(path));
}

// `problem` must be empty on entry. A line that fails to convert is left as nullopt, just like a
// cell the table does not have, so callers must look at `problem` before using the row.
PlannedRow PlanRow(const TableRow& row, const DrawingPath& tableFolder,
                   std::optional<TableProblem>& problem) {
  PlannedRow planned;
  planned.number = row.number;
  planned.path = ResolveTablePath(row.path, tableFolder);
  if (row.line1) planned.lines.line1 = SjisLine(row.number, "line1", *row.line1, problem);
  if (!problem && row.line2) planned.lines.line2 = SjisLine(row.number, "line2", *row.line2, problem);
  return planned;
}

namespace {

// The first clash among the drawings at `paths`, as the problem of the rows whose numbers
// `number(i)` gives.
template <typename Number>
std::optional<TableProblem> ClashProblem(platform::Env& env, const std::vector<DrawingPath>& paths,
                                         Number&& number, bool withBackups) {
  const std::optional<Clash> clash = FindClash(env, paths, withBackups);
  if (!clash) return std::nullopt;
  TableProblem problem;
  // The clash holds positions in `paths`; `number` turns them into the row numbers the user sees.
  // The second drawing carries the problem and the first is named as the other row.
  problem.row = number(clash->second);
  problem.otherRow = number(clash->first);
  problem.detail = paths[clash->second].Utf8();
  switch (clash->kind) {
    case Clash::sameDrawing:
      problem.kind = TableProblem::sameDrawing;
      break;
    case Clash::backupOfAnother:
      problem.kind = TableProblem::backupOfAnother;
      break;
    case Clash::sameBackup:
      problem.kind = TableProblem::sameBackup;
      break;
  }
  return problem;
}

}  // namespace

std::optional<TableProblem> CheckTable(platform::Env& env, const TableRows& rows,
                                       const DrawingPath& tableFolder, bool withBackups) {
  std::vector<DrawingPath> paths;
  paths.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::optional<TableProblem> problem;
    PlannedRow planned = PlanRow(rows[i], tableFolder, problem);
    if (problem) return problem;
    // Only the path is kept; the converted lines go with the planned row at the end of each pass.
    paths.push_back(std::move(planned.path));
  }
  return ClashProblem(env, paths, [&](size_t i) { return rows[i].number; }, withBackups);
}

TablePlan PlanTable(platform::Env& env, const TableRows& rows, const DrawingPath& tableFolder,
                    bool withBackups) {
  TablePlan plan;
  plan.rows.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    plan.rows.push_back(PlanRow(rows[i], tableFolder, plan.problem));
    if (plan.problem) {
      // Rows planned before the bad one are dropped too, so a caller cannot act on half a table.
      plan.rows.clear();
      return plan;
    }
  }
  std::vector<DrawingPath> paths;
  paths.reserve(plan.rows.size());
  for (const PlannedRow& row : plan.rows) paths.push_back(row.path);
  // The numbers are read from plan.rows during this call, so the rows may be cleared only
  // afterwards.
  plan.problem =
      ClashProblem(env, paths, [&](size_t i) { return plan.rows[i].number; }, withBackups);
  if (plan.problem) plan.rows.clear();
  return plan;
}

}  // namespace tav1
