/*
 * Applies a table's lines to a row in two passes: the first compares and collects refusals, the
 * second writes, and only if nothing was refused. The refusals carry both texts, from which the
 * two message functions build their wording.
 */
#include "memo/table_lines.h"

#include <optional>
#include <utility>

namespace tav1 {

TableLinesResult ApplyTableLines(MemoEntry& row, const TableLines& wanted, bool acceptReformatted) {
  TableLinesResult result;
  struct Line {
    int number;
    const std::optional<SjisText>& wanted;
    SjisText& text;
    Mark& mark;
  };
  // The entries refer to the row's own members, so writing through them in the second pass changes
  // the row.
  const Line lines[] = {{1, wanted.line1, row.line1, row.mark1},
                        {2, wanted.line2, row.line2, row.mark2}};
  bool differs[2] = {false, false};
  for (const Line& line : lines) {
    // No wanted value leaves the line alone, whereas an empty text is a value and can empty it.
    if (!line.wanted || SameText(*line.wanted, line.text)) continue;
    differs[line.number - 1] = true;
    if (acceptReformatted) continue;
    const Reformat why = FindReformat(Utf8FromSjis(line.text), Utf8FromSjis(*line.wanted));
    if (why != Reformat::none) result.refused.push_back({line.number, line.text, *line.wanted, why});
  }
  if (!result.refused.empty()) return result;
  for (const Line& line : lines) {
    if (!differs[line.number - 1]) continue;
    line.text = *line.wanted;
    line.mark = Mark::changed;
    result.changed = true;
  }
  return result;
}

std::string RefusedLinesText(const std::vector<RefusedLine>& refused) {
  std::string text;
  for (const RefusedLine& line : refused) {
    if (!text.empty()) text += "; ";
    text += "line" + std::to_string(line.line) + " \"" + Utf8FromSjis(line.was) +
            "\" came back as \"" + Utf8FromSjis(line.cameBack) + "\" (" + ReformatText(line.why) +
            ")";
  }
  return text;
}

std::string RefusedLinesTextJa(const std::vector<RefusedLine>& refused) {
  std::string text;
  for (const RefusedLine& line : refused) {
    if (!text.empty()) text += "、";
    text += std::to_string(line.line) + "行目「" + Utf8FromSjis(line.was) + "」→「" +
            Utf8FromSjis(line.cameBack) + "」(" + ReformatTextJa(line.why) + ")";
  }
  return text;
}

}  // namespace tav1
