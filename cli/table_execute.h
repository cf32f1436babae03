// The safe execute that `set` and `apply` share: the listed drawings form one table, each
// row gets its new lines, and every drawing whose lines changed is backed up into Bak beside
// it and rewritten; then the report (text with a summary line, or JSON).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/file_arguments.h"
#include "memo/running_numbers.h"
#include "memo/sjis_text.h"

namespace jwwmemo {

// The lines to give one drawing; nullopt leaves that line as it is.
struct RowLines {
  std::optional<tav1::SjisText> line1;
  std::optional<tav1::SjisText> line2;
  size_t tableRow = 0;  // the row of the table that asks for them (apply), for messages
};

struct ExecuteOptions {
  bool backup = true;
  bool dryRun = false;
  bool json = false;
  bool keepMtime = false;    // give each rewritten drawing its old modification time back
  UnlistedFolders unlisted;  // paths that are folders whose drawings could not be listed
  bool wait = true;          // wait for a folder another run writes into (else: it fails)
  // The lines come from a table (apply): they are given as a table's lines are
  // (memo/table_lines.h), and a drawing whose new line looks like a spreadsheet's reformatting
  // of its line is refused (not written, a failure) unless accepted.
  bool fromTable = false;
  bool acceptReformatted = false;
};

// The rows of a run, handed out a window at a time, so that a table of many rows is never
// held whole as rows of the file table: `set`'s FILE arguments, `apply`'s table.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual size_t Size() const = 0;
  // Appends the paths and lines of rows [begin, end).
  virtual void Take(size_t begin, size_t end, std::vector<std::string>& paths,
                    std::vector<RowLines>& lines) const = 0;
};

// Runs the rows of `rows`, a window of them after the other (all at once with `start`, whose
// numbers count over the whole table): row i is a path with its lines; with `start`, "%%" in
// the new lines becomes the row's running number by that rule. Returns the exit code.
int ExecuteTable(const RowSource& rows, const std::optional<tav1::NumberingRule>& start,
                 const ExecuteOptions& options);

// The Shift_JIS form of a line given as UTF-8, after the characters of other input methods
// were mapped to the code page's forms; nothing, with `problem` set, when it holds CR LF,
// is not valid UTF-8 or holds a character Shift_JIS cannot hold.
std::optional<tav1::SjisText> SjisLine(const std::string& utf8, std::string& problem);

}  // namespace jwwmemo
