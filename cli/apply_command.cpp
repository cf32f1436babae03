// `jwwmemo apply TABLE`: the lines of many drawings from one table, as a spreadsheet keeps
// them. The table is read and every row checked (memo/table_file.h, memo/table_plan.h) before
// the first drawing is opened; then the table runs through the same execute as `set`, where
// each drawing's new lines pass the spreadsheet guard (memo/table_lines.h).
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/table_execute.h"
#include "cli/usage_error.h"
#include "durable/file_contents.h"
#include "memo/table_file.h"
#include "memo/table_plan.h"
#include "platform/env.h"

namespace jwwmemo {
namespace {

// The table's rows as drawings and Shift_JIS lines, made a window at a time from the rows as
// read (which the checks before have passed).
class TableRowSource : public RowSource {
 public:
  TableRowSource(const tav1::TableRows& rows, const tav1::DrawingPath& folder)
      : m_rows(rows), m_folder(folder) {}
  size_t Size() const override { return m_rows.size(); }
  void Take(size_t begin, size_t end, std::vector<std::string>& paths,
            std::vector<RowLines>& lines) const override {
    for (size_t i = begin; i < end; ++i) {
      std::optional<tav1::TableProblem> problem;
      tav1::PlannedRow row = tav1::PlanRow(m_rows[i], m_folder, problem);
      paths.push_back(std::move(row.path).Utf8());
      lines.push_back(RowLines{std::move(row.lines.line1), std::move(row.lines.line2), row.number});
    }
  }

 private:
  const tav1::TableRows& m_rows;
  const tav1::DrawingPath& m_folder;
};

}  // namespace

int RunApply(const ApplyOptions& options) {
  const auto refuse = [&](const std::string& why) {
    return UsageError("apply", options.table + ": " + why + "; no file was touched", options.json);
  };
  platform::Env& env = platform::Env::Native();
  tav1::TableReadResult table;
  {
    std::string bytes;
    if (options.table == "-") {
      bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      platform::Result<std::string> read = durable::ReadWholeFile(env, options.table);
      if (!read) return refuse("cannot read the table: " + read.GetStatus().Message());
      bytes = std::move(*read);
    }
    table = tav1::ReadTableBytes(bytes);
  }
  if (table.problem) return refuse(tav1::TableProblemText(*table.problem));

  // Relative paths are the table's: taken from its folder (standard input: the current one).
  const tav1::DrawingPath folder =
      options.table == "-" ? tav1::DrawingPath() : tav1::TableFolderOf(options.table);
  if (const std::optional<tav1::TableProblem> problem =
          tav1::CheckTable(env, table.rows, folder, options.backup)) {
    return refuse(tav1::TableProblemText(*problem));
  }
  if (!table.ignoredColumns.empty()) {
    std::string names;
    for (const std::string& name : table.ignoredColumns) names += (names.empty() ? "" : ", ") + name;
    std::cerr << "jwwmemo apply: warning: " << options.table << ": columns not read: " << names
              << " (only path, pathHex, line1 and line2 are read)\n";
  }

  ExecuteOptions execute;
  execute.backup = options.backup;
  execute.dryRun = options.dryRun;
  execute.json = options.json;
  execute.keepMtime = options.keepMtime;
  execute.wait = options.wait;
  execute.fromTable = true;
  execute.acceptReformatted = options.acceptReformatted;
  return ExecuteTable(TableRowSource(table.rows, folder), std::nullopt, execute);
}

}  // namespace jwwmemo
