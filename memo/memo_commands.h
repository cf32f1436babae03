// The commands of the memo form, without a window: adding files, deleting, moving and
// clearing rows, running numbers and "実　行", and the grid logic behind the form (scrolling,
// the row behind a grid row, the user's edits of a line). The form binds its buttons to
// these and reaches the user through WindowServices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "memo/drawing_path.h"
#include "memo/grid.h"
#include "memo/memo_entry.h"
#include "memo/sjis_text.h"
#include "memo/tav1_doc.h"
#include "memo/window_services.h"

namespace tav1 {

// The scroll range ends at n - 8, not n - 10: at the lowest position the last two grid rows
// are empty.
inline constexpr int kScrollRowsShownAtEnd = 8;

// What the grid shows, for a window to render as it is: the ten grid rows, the folder, the
// scroll bar and the start number.
struct GridRowView {
  bool filled = false;   // a table row is behind it; an empty grid row shows blank fields
  DrawingPath fileName;
  DrawingPath path;  // the whole path (for a tooltip)
  SjisText line1;
  SjisText line2;
  std::string marks;     // both marks, UTF-8, e.g. "□■"
  int rowNumber = 0;     // the table row's number, counted from 1 (shown also for empty rows)
  bool shaded = false;   // it stands for an odd table row: its fields take the shading colour
};

struct GridSnapshot {
  std::array<GridRowView, kGridRows> rows;
  DrawingPath folder;        // the table's folder, empty for an empty table
  int scrollMaximum = 0;     // the scroll range is 0..scrollMaximum
  int scrollPosition = 0;    // the table row shown in the first grid row
  int32_t startNumber = 1;
};

// What the user did on the grid's scroll bar (or with the wheel over the grid), as the scroll
// bar reports it: an arrow, the trough, the thumb, or a message that moves nothing by itself
// (the end of a scroll).
enum class ScrollAction {
  lineUp,
  lineDown,
  pageUp,    // a page is one row, as a line is
  pageDown,
  thumb,     // the thumb dragged or dropped at a position
  top,       // the scroll bar's own "top" and "bottom"
  bottom,
  other,
};

class MemoCommands {
 public:
  MemoCommands(CTav1Doc& doc, WindowServices& window);

  void OnAddFiles();
  void OnDelete();
  void OnClearAll();
  void OnMoveUp();
  void OnMoveDown();
  void OnNumbering();
  void OnExecute();

  // Adds the given paths as if they had been chosen in the file dialog (drag and drop).
  void AddPaths(std::vector<DrawingPath> paths);

  // Takes the folder of the table into selectedFolder (a table emptied since keeps the last
  // one, so the chooser opens where the user was) and redraws the grid. Every command that
  // changed something ends here; the form calls it for its own redraws.
  void RefreshGrid();

  // What the grid shows now.
  GridSnapshot Snapshot() const;

  // The grid's scroll range is 0..ScrollMaximum().
  int ScrollMaximum() const;
  // Shows the table from row `position` on (clamped to the scroll range) and redraws.
  void ScrollTo(int position);
  // The grid's scroll handler, for every scroll action, also one that cannot move the bar:
  // from the bar's position `barPosition` (kept within the range, which a shorter table may
  // have narrowed below the grid's top row), one row up or down, to the thumb's position
  // `thumbPosition` or to an end, clamped; then the bar's position and the grid's top row
  // are set to it and the grid is redrawn. So after a delete has left the top row past the new
  // range, the next scroll action shows the table from a row within it, and every row can be
  // reached again.
  void OnVScroll(ScrollAction action, int barPosition, int thumbPosition = 0);
  // The table row shown in grid row `gridRow` (0..9), or null for an empty grid row.
  const MemoEntry* RowAtGrid(int gridRow) const;
  // The user typed into the field of line `line` (1 or 2) of grid row `gridRow`: the field's
  // whole text becomes that line of the row behind it, marked "■". A grid row with no table
  // row behind it changes nothing; then false.
  bool SetLineFromUser(int gridRow, int line, SjisText sjisText);

  // Form state the commands keep.
  int topIndex = 0;
  int32_t startNumber = 1;
  DrawingPath selectedFolder;  // the folder the file chooser opens in

  CTav1Doc& Doc() const { return m_doc; }

 private:
  void AddChosenPaths(const std::vector<DrawingPath>& paths);
  // The table row of the selected grid row, or -1 when nothing or an empty grid row is
  // selected; `gridRow` receives the selected grid row.
  int SelectedTableRow(int& gridRow) const;

  CTav1Doc& m_doc;
  WindowServices& m_window;
};

}  // namespace tav1
