// A table's lines given to a row of the file table: what `jwwmemo apply` does to each drawing
// it read, and what the windows' import does to each row. A line is changed only when its
// text changes; a line that looks like a spreadsheet's reformatting of the row's line is not
// taken unless the user accepts it.
#pragma once

#include <string>
#include <vector>

#include "memo/memo_entry.h"
#include "memo/reformat_guard.h"
#include "memo/sjis_text.h"
#include "memo/table_plan.h"

namespace tav1 {

struct RefusedLine {
  int line = 1;       // 1 or 2
  SjisText was;       // the row's line
  SjisText cameBack;  // the table's
  Reformat why = Reformat::none;
};

struct TableLinesResult {
  bool changed = false;              // a line took new text and reads "■"
  std::vector<RefusedLine> refused;  // when not empty, the row was left as it was
};

// Gives `row` the lines `wanted` asks for. A line whose text is the row's (whatever bytes
// hold it) is no change: the row keeps its bytes and its mark. A line with other text becomes
// the row's line, marked "■". Unless `acceptReformatted`, a row in which any new line is a
// spreadsheet's reformatting of the row's line is left as it is, and those lines are returned.
TableLinesResult ApplyTableLines(MemoEntry& row, const TableLines& wanted, bool acceptReformatted);

// The refused lines of a row in English, for the command line:
// `line1 "001" came back as "1" (leading zeros dropped)`, joined with "; ".
std::string RefusedLinesText(const std::vector<RefusedLine>& refused);
// In Japanese, for the windows: 「1行目 「001」→「1」(先頭の0が消えています)」.
std::string RefusedLinesTextJa(const std::vector<RefusedLine>& refused);

}  // namespace tav1
