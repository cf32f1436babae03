// From a table's rows to the drawings and lines they stand for: each path taken from the
// table's own folder when it is relative, each line in Shift_JIS (the characters of other
// input methods in the code page's form), and the drawings checked by what their files are
// (memo/same_drawing.h), so that no drawing is named twice. Shared by `jwwmemo apply` and the
// windows' import; all of it is done before any drawing is opened.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memo/drawing_path.h"
#include "memo/sjis_text.h"
#include "memo/table_problem.h"
#include "memo/table_rows.h"
#include "platform/env.h"

namespace tav1 {

// The lines a table asks of one drawing; nullopt leaves that line as it is.
struct TableLines {
  std::optional<SjisText> line1;
  std::optional<SjisText> line2;
};

struct PlannedRow {
  size_t number = 0;  // the table's row number, for messages
  DrawingPath path;
  TableLines lines;
};

struct TablePlan {
  std::vector<PlannedRow> rows;
  std::optional<TableProblem> problem;  // the first; rows is then empty
};

// The folder that relative paths of the table at `tablePath` are taken from: the table's own
// folder, ending with its separator (empty when the table is in the current folder).
DrawingPath TableFolderOf(const std::string& tablePath);

// Whether `path` names its file without a folder to start from (on Windows also "\x" and
// "C:x", which start from the drive and its current folder, not from another folder).
bool IsAbsolutePath(std::string_view path);

// `path` taken from `tableFolder` when it is relative, its leading "./" and "../" taken off as
// text ("../a.jww" beside /data/tables/ is /data/a.jww); the separators stay as written.
DrawingPath ResolveTablePath(std::string_view path, const DrawingPath& tableFolder);

// The rows as drawings and Shift_JIS lines. The first row whose line Shift_JIS cannot hold, or
// that names a drawing an earlier row names (or, `withBackups`, the backup copy of one, or a
// drawing whose backup would be another's), is the plan's problem.
TablePlan PlanTable(platform::Env& env, const TableRows& rows, const DrawingPath& tableFolder,
                    bool withBackups);

// PlanTable's checks alone, keeping no planned row: for a table too large to be held as
// planned rows, which are then made a few at a time by PlanRow.
std::optional<TableProblem> CheckTable(platform::Env& env, const TableRows& rows,
                                       const DrawingPath& tableFolder, bool withBackups);
// One row as PlanTable makes it; the problem when its line cannot be held.
PlannedRow PlanRow(const TableRow& row, const DrawingPath& tableFolder,
                   std::optional<TableProblem>& problem);

}  // namespace tav1
