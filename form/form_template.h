// The layout of the memo form as data, free of any window library: every control of the form's
// dialog template with its id, kind, text, position and size in dialog units and its styles,
// in template (and tab) order, and the ids by which the form and the tests find the controls.
// The Qt window (app/) and the Win32 window (app-win32/) both build their form from it.
#pragma once

#include <string>
#include <vector>

#include "memo/grid.h"

namespace tav1 {

// Control ids. In the Qt window each control's widget carries its id as its object name, in
// decimal (the file list is "1000", the add button "1002", ...); in the Win32 window it is the
// control's id. Static texts have no id.
namespace control_id {
inline constexpr int kFileList = 1000;
inline constexpr int kAddFiles = 1002;
inline constexpr int kScrollBar = 1003;
inline constexpr int kLine1First = 1004;  // + grid row
inline constexpr int kLine2First = 1014;  // + grid row
inline constexpr int kDelete = 1024;
inline constexpr int kClearAll = 1025;
inline constexpr int kFolder = 1026;
inline constexpr int kExecute = 1027;
inline constexpr int kQuit = 1028;
inline constexpr int kMoveUp = 1029;
inline constexpr int kMoveDown = 1030;
inline constexpr int kNumbering = 1031;
inline constexpr int kMarksFirst = 1032;  // + grid row
inline constexpr int kStartNumber = 1053;
inline constexpr int kNone = -1;  // static texts

// The row-number field of grid row `row`: 1042, then 1044 to 1052 (there is no 1043).
constexpr int RowNumber(int row) { return row == 0 ? 1042 : 1043 + row; }
}  // namespace control_id

enum class ControlKind { listView, pushButton, scrollBar, edit, label };

// Style bits of a control, as far as the window shows them.
enum ControlStyle : unsigned {
  kStyleNone = 0,
  kNoBorder = 1u << 0,      // edit drawn without a frame
  kReadOnly = 1u << 1,      // edit the user cannot change
  kRightAligned = 1u << 2,  // text at the right edge
  kCentred = 1u << 3,       // text in the middle
  kBorder = 1u << 4,        // thin frame (bordered edit or static)
  kSunkenEdge = 1u << 5,    // sunken static edge
  kNoAutoScroll = 1u << 6,  // the edit holds only what fits its width
  kTabStop = 1u << 7,       // reached by the Tab key
  kGroupStart = 1u << 8,    // starts a control group (the arrow keys move within a group)
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  std::string text;         // UTF-8
  int x, y, width, height;  // dialog units
  unsigned styles;
};

// Width and height of the form, dialog units.
inline constexpr int kFormWidth = 383;
inline constexpr int kFormHeight = 235;
// The grid's first row and the distance between two line fields, dialog units.
inline constexpr int kGridFirstRowY = 78;
inline constexpr int kGridRowPitch = 12;

// The colour of the line and mark fields of odd table rows (0xRRGGBB): the shading that
// tells the rows apart.
inline constexpr unsigned kShadedFieldRgb = 0xF0F0F0;

// The controls of the form, in template order.
const std::vector<ControlTemplate>& FormTemplate();

}  // namespace tav1
