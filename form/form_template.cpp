#include "form/form_template.h"

namespace tav1 {
namespace {

// Vertical positions of the row-number fields: 12 units apart, 13 between rows 4 and 5.
constexpr int kRowNumberY[kGridRows] = {78, 90, 102, 114, 126, 139, 151, 163, 175, 187};

std::vector<ControlTemplate> BuildTemplate() {
  using namespace control_id;
  constexpr unsigned kGridField = kNoBorder | kTabStop;
  std::vector<ControlTemplate> controls = {
      {kFileList, ControlKind::listView, "\x4C\x69\x73\x74\x31",  // List1
       66, 76, 98, 122, kBorder | kTabStop},
      {kAddFiles, ControlKind::pushButton,
       "\xCC\xA7\xB2\xD9\x91\x49\x91\xF0\x28\x92\xC7\x89\xC1\x29",  // ﾌｧｲﾙ選択(追加)
       20, 11, 65, 15, kTabStop},
      {kScrollBar, ControlKind::scrollBar, "", 356, 76, 10, 122, kStyleNone},
  };
  for (int row = 0; row < kGridRows; ++row) {
    controls.push_back({kLine1First + row, ControlKind::edit, "", 164,
                        kGridFirstRowY + kGridRowPitch * row, 79, 12, kGridField});
  }
  for (int row = 0; row < kGridRows; ++row) {
    controls.push_back({kLine2First + row, ControlKind::edit, "", 244,
                        kGridFirstRowY + kGridRowPitch * row, 79, 12, kGridField});
  }
  const std::vector<ControlTemplate> middle = {
      {kNone, ControlKind::label, "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC",  // ファイル名
       66, 64, 98, 13, kCentred | kBorder},
      {kNone, ControlKind::label,
       "\x83\x81\x83\x82\x81\x40\x82\x50\x8D\x73\x96\xDA",  // メモ　１行目
       164, 64, 80, 13, kCentred | kBorder},
      {kNone, ControlKind::label,
       "\x83\x81\x83\x82\x81\x40\x82\x51\x8D\x73\x96\xDA",  // メモ　２行目
       244, 64, 79, 13, kCentred | kBorder},
      {kDelete, ControlKind::pushButton, "\x8D\xED\x81\x40\x8F\x9C",  // 削　除
       116, 11, 65, 15, kTabStop},
      {kClearAll, ControlKind::pushButton,
       "\x91\x53\x83\x4E\x83\x8A\x83\x41\x81\x5B",  // 全クリアー
       189, 11, 65, 15, kTabStop},
      {kFolder, ControlKind::edit, "", 66, 48, 166, 12, kReadOnly | kSunkenEdge | kTabStop},
      {kNone, ControlKind::label,
       "\x91\x49\x91\xF0\x83\x74\x83\x48\x83\x8B\x83\x5F",  // 選択フォルダ
       66, 36, 52, 10, kStyleNone},
      {kExecute, ControlKind::pushButton, "\x8E\xC0\x81\x40\x8D\x73",  // 実　行
       164, 210, 65, 15, kTabStop},
      {kQuit, ControlKind::pushButton,
       "\x8F\x49\x97\xB9\x28\xB7\xAC\xDD\xBE\xD9\x29",  // 終了(ｷｬﾝｾﾙ)
       244, 209, 65, 15, kTabStop},
      {kMoveUp, ControlKind::pushButton, "\x81\xA3",  // ▲
       20, 99, 23, 21, kTabStop},
      {kMoveDown, ControlKind::pushButton, "\x81\xA5",  // ▼
       20, 144, 23, 21, kTabStop},
  };
  controls.insert(controls.end(), middle.begin(), middle.end());
  for (int row = 0; row < kGridRows; ++row) {
    controls.push_back({kMarksFirst + row, ControlKind::edit, "", 325,
                        kGridFirstRowY + kGridRowPitch * row, 18, 12, kGridField});
  }
  const std::vector<ControlTemplate> legends = {
      {kNone, ControlKind::label, "\x95\xCF\x8D\x58",  // 変更
       325, 64, 18, 13, kBorder},
      {kNone, ControlKind::label,
       "\x81\xA0\x81\x46\x95\xCF\x8D\x58\x96\xB3\x82\xB5",  // □：変更無し
       324, 43, 46, 9, kStyleNone},
      {kNone, ControlKind::label,
       "\x81\xA1\x81\x46\x95\xCF\x8D\x58\x97\x4C\x82\xE8",  // ■：変更有り
       324, 53, 46, 10, kStyleNone},
  };
  controls.insert(controls.end(), legends.begin(), legends.end());
  for (int row = 0; row < kGridRows; ++row) {
    controls.push_back({RowNumber(row), ControlKind::edit, "", 56, kRowNumberY[row], 9, 12,
                        kReadOnly | kRightAligned | kSunkenEdge | kTabStop});
  }
  const std::vector<ControlTemplate> numbering = {
      {kNumbering, ControlKind::pushButton,
       "\x25\x25\x20\x98\x41\x94\xD4\x92\x75\x8A\xB7",  // %% 連番置換
       262, 11, 65, 15, kTabStop},
      {kStartNumber, ControlKind::edit, "", 309, 27, 18, 12,
       kRightAligned | kBorder | kNoAutoScroll | kTabStop},
      {kNone, ControlKind::label,
       "\x8F\x89\x8A\xFA\x94\xD4\x8D\x86\x8E\x77\x92\xE8",  // 初期番号指定
       262, 30, 46, 9, kStyleNone},
  };
  controls.insert(controls.end(), numbering.begin(), numbering.end());
  return controls;
}

}  // namespace

const std::vector<ControlTemplate>& FormTemplate() {
  static const std::vector<ControlTemplate> controls = BuildTemplate();
  return controls;
}

}  // namespace tav1
