// The commands of the windows' table menu (the right button or the menu key on the file list
// or the grid), without a window: the table exported as CSV as `jwwmemo show --csv` writes it,
// a CSV or JSON table imported (its drawings enter the table as chosen files do, and its
// lines are set and marked "■" where their text differs, after the spreadsheet guard), and the
// selected row's drawing restored from Bak. Both windows bind their menus to these and show
// only what the commands tell them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "memo/memo_commands.h"
#include "memo/table_menu_services.h"
#include "memo/window_services.h"

namespace tav1 {

// The menu's entries, in their order.
inline constexpr std::string_view kMenuExportTable = "表をCSVに書き出す...";
inline constexpr std::string_view kMenuImportTable = "表を読み込む(CSV/JSON)...";
inline constexpr std::string_view kMenuRestoreRow = "Bakから元に戻す...";

// `path` ending with the suffix of `type` (in any letter case), added when it does not:
// "一覧" becomes "一覧.csv", "一覧.CSV" stays.
std::string WithTableSuffix(const std::string& path, TableFileType type);

class TableMenuCommands {
 public:
  TableMenuCommands(MemoCommands& commands, WindowServices& window, TableMenuServices& services);

  // Whether the entries that need rows (export, restore) can be chosen.
  bool HasRows() const { return !m_commands.Doc().entries.empty(); }

  void Export();
  void Import();
  void RestoreSelected();

 private:
  std::string StartFolder() const { return m_commands.selectedFolder.Utf8(); }

  MemoCommands& m_commands;
  WindowServices& m_window;
  TableMenuServices& m_services;
};

}  // namespace tav1
