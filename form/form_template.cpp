/*
 * Builds the form's controls as one list, once, and hands every caller that same list. Single
 * controls come from literal tables, and the fields repeated for the grid rows come from loops.
 * The blocks are appended in template order, which is also the tab order, so moving a block
 * changes the way the Tab key travels.
 */
#include "form/form_template.h"

namespace tav1 {
namespace {

// Vertical positions of the row-number fields: 12 units apart, 13 between rows 4 and 5.
constexpr int kRowNumberY[kGridRows] = {78, 90, 102, 114, 126, 139, 151, 163, 175, 187};

std::vector<ControlTemplate> BuildTemplate() {
  using namespace control_id;
  constexpr unsigned kGridField = kNoBorder | kTabStop;
  std::vector<ControlTemplate> controls = {
      {kFileList, ControlKind::listView, "List1", 66, 76, 98, 122, kBorder | kTabStop},
      {kAddFiles, ControlKind::pushButton, "ﾌｧｲﾙ選択(追加)", 20, 11, 65, 15, kTabStop},
      {kScrollBar, ControlKind::scrollBar, "", 356, 76, 10, 122, kStyleNone},
  };
  // Ids count up with the row: this column takes 1004 to 1013 and the next one starts at 1014, so
  // an eleventh row would collide with it.
  for (int row = 0; row < kGridRows; ++row) {
    controls.push_back({kLine1First + row, ControlKind::edit, "", 164,
                        kGridFirstRowY + kGridRowPitch * row, 79, 12, kGridField});
  }
  // A separate loop, so that Tab runs down the whole first column before it enters the second.
  for (int row = 0; row < kGridRows; ++row) {
    controls.push_back({kLine2First + row, ControlKind::edit, "", 244,
                        kGridFirstRowY + kGridRowPitch * row, 79, 12, kGridField});
  }
  const std::vector<ControlTemplate> middle = {
      {kNone, ControlKind::label, "ファイル名", 66, 64, 98, 13, kCentred | kBorder},
      {kNone, ControlKind::label, "メモ　１行目", 164, 64, 80, 13, kCentred | kBorder},
      {kNone, ControlKind::label, "メモ　２行目", 244, 64, 79, 13, kCentred | kBorder},
      {kDelete, ControlKind::pushButton, "削　除", 116, 11, 65, 15, kTabStop},
      {kClearAll, ControlKind::pushButton, "全クリアー", 189, 11, 65, 15, kTabStop},
      {kFolder, ControlKind::edit, "", 66, 48, 166, 12, kReadOnly | kSunkenEdge | kTabStop},
      {kNone, ControlKind::label, "選択フォルダ", 66, 36, 52, 10, kGroupStart},
      {kExecute, ControlKind::pushButton, "実　行", 164, 210, 65, 15, kTabStop},
      {kQuit, ControlKind::pushButton, "終了(ｷｬﾝｾﾙ)", 244, 209, 65, 15, kTabStop},
      {kMoveUp, ControlKind::pushButton, "▲", 20, 99, 23, 21, kTabStop},
      {kMoveDown, ControlKind::pushButton, "▼", 20, 144, 23, 21, kTabStop},
  };
  controls.insert(controls.end(), middle.begin(), middle.end());
  for (int row = 0; row < kGridRows; ++row) {
    controls.push_back({kMarksFirst + row, ControlKind::edit, "", 325,
                        kGridFirstRowY + kGridRowPitch * row, 18, 12, kGridField});
  }
  const std::vector<ControlTemplate> legends = {
      {kNone, ControlKind::label, "変更", 325, 64, 18, 13, kBorder | kGroupStart},
      {kNone, ControlKind::label, "□：変更無し", 324, 43, 46, 9, kGroupStart},
      {kNone, ControlKind::label, "■：変更有り", 324, 53, 46, 10, kGroupStart},
  };
  controls.insert(controls.end(), legends.begin(), legends.end());
  for (int row = 0; row < kGridRows; ++row) {
    // The y comes from the table, not from the pitch: row 5 is at 139, while its line fields are
    // at 78 + 12 * 5 = 138. The ids jump from 1042 for row 0 to 1044 for row 1.
    controls.push_back({RowNumber(row), ControlKind::edit, "", 56, kRowNumberY[row], 9, 12,
                        kReadOnly | kRightAligned | kSunkenEdge | kTabStop});
  }
  const std::vector<ControlTemplate> numbering = {
      {kNumbering, ControlKind::pushButton, "%% 連番置換", 262, 11, 65, 15, kTabStop},
      {kStartNumber, ControlKind::edit, "", 309, 27, 18, 12,
       kRightAligned | kBorder | kNoAutoScroll | kTabStop},
      {kNone, ControlKind::label, "初期番号指定", 262, 30, 46, 9, kGroupStart},
  };
  controls.insert(controls.end(), numbering.begin(), numbering.end());
  return controls;
}

}  // namespace

const std::vector<ControlTemplate>& FormTemplate() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<ControlTemplate> controls = BuildTemplate();
  return controls;
}

}  // namespace tav1
