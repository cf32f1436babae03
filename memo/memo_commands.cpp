/*
 * Carries out the form's commands on the document's table and reports to the user through the
 * window interface. Commands turn the selected grid row into a table row by adding topIndex,
 * change the entries and then redraw, while the window reads its content back as a snapshot. Edits
 * only mark lines in memory; the execute command collects the marked rows, hands them to the batch
 * run and gathers the failures into one closing message. Scrolling keeps topIndex and the window's
 * scroll bar in step.
 */
#include "memo/memo_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/interrupt_scope.h"
#include "platform/text_encoding.h"
#include "memo/add_files.h"
#include "memo/batch_execute.h"
#include "memo/execute.h"
#include "memo/execute_summary.h"
#include "memo/memo_messages.h"
#include "memo/path_split.h"
#include "memo/running_numbers.h"
#include "memo/str_split.h"

namespace tav1 {

MemoCommands::MemoCommands(CTav1Doc& doc, WindowServices& window) : m_doc(doc), m_window(window) {}

void MemoCommands::OnAddFiles() {
  // The window speaks plain UTF-8 strings: its chooser's answers are native paths.
  std::vector<DrawingPath> paths;
  for (std::string& path : m_window.ChooseFiles(selectedFolder.Utf8())) {
    paths.emplace_back(std::move(path));
  }
  AddChosenPaths(paths);
}

void MemoCommands::AddPaths(std::vector<DrawingPath> paths) { AddChosenPaths(paths); }

void MemoCommands::AddChosenPaths(const std::vector<DrawingPath>& paths) {
  AddCallbacks callbacks;
  // The window's answer goes back to AddFiles as the result of the callback, before the file at
  // hand is added.
  callbacks.beforeFile = [&](size_t done, size_t total, const DrawingPath& path) {
    return m_window.ReportProgress(done, total, path.Utf8());
  };
  callbacks.afterFile = [&](const AddedFile& file) {
    switch (file.outcome) {
      case AddOutcome::added:
      // A duplicate gets no message of its own here, unlike the refusals below.
      case AddOutcome::duplicate:
        break;
      case AddOutcome::otherFolder:
        m_window.ShowMessage(std::string(kMsgOtherFolder));
        break;
      case AddOutcome::notReadable:
      case AddOutcome::memoNotSjis:
        m_window.ShowMessage(file.fileName.Utf8() +
                             std::string(file.outcome == AddOutcome::memoNotSjis
                                             ? kMsgSuffixMemoNotSjis
                                             : kMsgSuffixNotReadable));
        break;
    }
  };
  const size_t notAdded = AddFiles(m_doc, paths, AddRules{}, callbacks);
  RefreshGrid();
  if (notAdded > 0) m_window.ShowMessage(NotAddedMessage(notAdded));
}

// gridRow is set even when the result is -1, so callers must test the result before they use it.
// The upper bound matters because topIndex plus a valid grid row can lie past the end of a short
// table.
int MemoCommands::SelectedTableRow(int& gridRow) const {
  gridRow = m_window.SelectedGridRow();
  if (gridRow < 0 || gridRow >= kGridRows) return -1;
  const int i = topIndex + gridRow;
  return i < static_cast<int>(m_doc.entries.size()) ? i : -1;
}

void MemoCommands::OnDelete() {
  int s = 0;
  const int i = SelectedTableRow(s);
  if (i < 0) return;
  // topIndex stays as it is, so the row after the deleted one moves up into the same grid row.
  m_doc.entries.erase(m_doc.entries.begin() + i);
  RefreshGrid();
}

void MemoCommands::OnClearAll() {
  m_doc.entries.clear();
  m_doc.pending.clear();
  topIndex = 0;
  startNumber = 1;
  RefreshGrid();
  m_window.SetScrollPosition(0);
}

void MemoCommands::OnMoveUp() {
  int s = 0;
  const int i = SelectedTableRow(s);
  // Covers both no selection (-1) and the first table row (0), which has nothing above it.
  if (i < 1) return;
  std::swap(m_doc.entries[i], m_doc.entries[i - 1]);
  // The moved row would leave the grid at the top, so the grid scrolls with it. With topIndex 5
  // and s 0, rows 5 and 4 swap, topIndex becomes 4 and grid row 0 is selected again, now showing
  // row 4. As i is at least 1, topIndex is at least 1 here and can't go negative.
  if (s - 1 < 0) {
    --topIndex;
    m_window.SetScrollPosition(topIndex);
    ++s;
  }
  RefreshGrid();
  m_window.SelectGridRow(s - 1);
}

void MemoCommands::OnMoveDown() {
  int s = 0;
  const int i = SelectedTableRow(s);
  if (i < 0 || i + 1 >= static_cast<int>(m_doc.entries.size())) return;
  std::swap(m_doc.entries[i], m_doc.entries[i + 1]);
  // The mirror case at the bottom: with topIndex 0 and s 9, rows 9 and 10 swap, topIndex becomes 1
  // and grid row 9 stays selected, now showing row 10. The row below exists, so the new topIndex
  // stays within the scroll range.
  if (s + 1 > kGridRows - 1) {
    ++topIndex;
    m_window.SetScrollPosition(topIndex);
    --s;
  }
  RefreshGrid();
  m_window.SelectGridRow(s + 1);
}

void MemoCommands::OnNumbering() {
  // The number is read from ASCII digits, the same bytes in Shift_JIS.
  startNumber = CStrSplit::TextToInt(m_window.StartNumberText().Bytes(), m_window);
  // The number is kept in startNumber, so the next snapshot shows the value that was really used.
  NumberRows(m_doc.entries, startNumber);
  RefreshGrid();
}

void MemoCommands::OnExecute() {
  std::vector<MemoEntry>& entries = m_doc.entries;
  if (entries.empty()) {
    m_window.ShowMessage(std::string(kMsgChooseFiles));
    return;
  }
  // An interrupt signal ends the run after the files already in place, and then the program,
  // as the signal asked; the files written so far keep their "済".
  platform::InterruptScope interrupts;
  // Made by the run when it first writes there; a folder that cannot be made fails each row.
  const DrawingPath backupFolder = BackupFolderFor(entries.front().folder);
  // Only rows with a marked line enter the run, so the progress total counts these and not the
  // whole table. The values are table indexes, so the entries must keep their order until the run
  // is over.
  std::vector<size_t> changed;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (HasChangedLine(entries[i])) changed.push_back(i);
  }
  const size_t total = changed.size();
  size_t prepared = 0;
  BatchCallbacks callbacks;
  // Whichever row asks, the answer is the one folder derived from the first entry.
  callbacks.backupFolder = [&](const MemoEntry&) {
    return std::optional<DrawingPath>(backupFolder);
  };
  callbacks.beforeRow = [&](size_t i) {
    // The count is raised after it is passed on, so the window gets the number of rows begun
    // before this one: 0 for the first.
    return m_window.ReportProgress(prepared++, total, entries[i].path.Utf8());
  };
  // The drawings not written are told together once the run is over, in table order.
  std::vector<NotWrittenRow> notWritten;
  callbacks.afterRow = [&](size_t i, const RowResult& result) {
    if (std::optional<std::string> reason = NotWrittenReason(result)) {
      notWritten.push_back({entries[i].fileName, std::move(*reason)});
    }
  };
  // Cancel stops after the batch at hand is on disk and in place.
  const size_t done = ExecuteRowsInBatches(m_doc, changed, callbacks);
  // Redrawn before the signal is raised again, as that may end the program.
  RefreshGrid();
  if (interrupts.Signal() != 0) interrupts.RaiseAgain();
  // An interrupt ends the program instead, with no window left to read a message in.
  if (m_doc.Env().Interrupted()) return;
  std::string message = NotWrittenMessage(notWritten);
  // Cancelled: the changed rows not reached keep their "■" and their files are untouched.
  if (done < total) {
    if (!message.empty()) message += "\n\n";
    message += NotProcessedMessage(total - done);
  }
  if (!message.empty()) m_window.ShowMessage(message);
}

void MemoCommands::RefreshGrid() {
  if (!m_doc.entries.empty()) selectedFolder = m_doc.entries.front().folder;
  m_window.Refresh();
}

GridSnapshot MemoCommands::Snapshot() const {
  GridSnapshot grid;
  for (int gridRow = 0; gridRow < kGridRows; ++gridRow) {
    GridRowView& view = grid.rows[gridRow];
    view.rowNumber = topIndex + gridRow + 1;
    // Shading follows the table row, not the grid row, so stripes travel with their rows when
    // scrolling: at topIndex 3 the first grid row is shaded and numbered 4.
    view.shaded = (topIndex + gridRow) % 2 != 0;
    if (const MemoEntry* row = RowAtGrid(gridRow)) {
      view.filled = true;
      view.fileName = row->fileName;
      view.path = row->path;
      view.line1 = row->line1;
      view.line2 = row->line2;
      view.marks = MarksText(*row);
    }
  }
  if (!m_doc.entries.empty()) grid.folder = m_doc.entries.front().folder;
  grid.scrollMaximum = ScrollMaximum();
  grid.scrollPosition = topIndex;
  grid.startNumber = startNumber;
  return grid;
}

int MemoCommands::ScrollMaximum() const {
  // The size is cast to int before the subtraction, which would wrap if unsigned. Twelve rows give
  // 4, eight or fewer give 0.
  return std::max(0, static_cast<int>(m_doc.entries.size()) - kScrollRowsShownAtEnd);
}

void MemoCommands::ScrollTo(int position) {
  const int clamped = std::clamp(position, 0, ScrollMaximum());
  // The bar is moved only when the request was out of range.
  if (clamped != position) m_window.SetScrollPosition(clamped);
  topIndex = clamped;
  RefreshGrid();
}

void MemoCommands::OnVScroll(ScrollAction action, int barPosition, int thumbPosition) {
  const int maximum = ScrollMaximum();
  // Clamped before the step, so the step starts from a reachable row: if 12 rows shrink to 9, the
  // maximum falls from 4 to 1, and a bar still at 4 goes to 1, then one line up to 0.
  int position = std::clamp(barPosition, 0, maximum);
  switch (action) {
    case ScrollAction::lineUp:
    case ScrollAction::pageUp:
      position = std::max(position - 1, 0);
      break;
    case ScrollAction::lineDown:
    case ScrollAction::pageDown:
      position = std::min(position + 1, maximum);
      break;
    case ScrollAction::thumb:
      position = std::clamp(thumbPosition, 0, maximum);
      break;
    case ScrollAction::top:
      position = 0;
      break;
    case ScrollAction::bottom:
      position = maximum;
      break;
    // No step, but the clamped position is still applied below.
    case ScrollAction::other:
      break;
  }
  m_window.SetScrollPosition(position);
  topIndex = position;
  RefreshGrid();
}

const MemoEntry* MemoCommands::RowAtGrid(int gridRow) const {
  // The pointer returned refers into the entries vector, so it must not be kept across a command
  // that adds, removes or reorders rows.
  if (gridRow < 0 || gridRow >= kGridRows) return nullptr;
  const int i = topIndex + gridRow;
  return i < static_cast<int>(m_doc.entries.size()) ? &m_doc.entries[i] : nullptr;
}

// The line is marked as changed even when the new text equals the old one, and that mark is what
// brings the row into the next run. Nothing is redrawn or written to disk here.
bool MemoCommands::SetLineFromUser(int gridRow, int line, SjisText sjisText) {
  if (line != 1 && line != 2) return false;
  const MemoEntry* shown = RowAtGrid(gridRow);
  if (shown == nullptr) return false;
  MemoEntry& row = m_doc.entries[topIndex + gridRow];
  (line == 1 ? row.line1 : row.line2) = std::move(sjisText);
  (line == 1 ? row.mark1 : row.mark2) = Mark::changed;
  return true;
}

}  // namespace tav1
