// TableMenu: the context menu of tav1.exe's file list and grid fields (the right button, or
// the menu key and Shift+F10), the same as the Qt window's: "表をCSVに書き出す...",
// "表を読み込む(CSV/JSON)..." and "Bakから元に戻す...", bound to the table menu's commands in
// the core (memo/table_menu_commands.h). On a field the editing entries (undo, cut, copy,
// paste, delete, select all) come first. This class shows the menu, the system's save and
// open dialogs and the yes/no question the commands ask for, and nothing else.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "memo/table_menu_commands.h"
#include "memo/table_menu_services.h"

namespace tav1::win {

class CTav1View;

class TableMenu : public TableMenuServices {
 public:
  TableMenu(CTav1View& view, HWND frame);
  TableMenu(const TableMenu&) = delete;
  TableMenu& operator=(const TableMenu&) = delete;
  ~TableMenu() override;

  // Gives the form's file list and the line and mark fields of its grid rows the menu.
  void Attach(HWND form);

  // TableMenuServices
  std::optional<ExportChoice> ChooseExportPath(const std::string& initialFolder) override;
  std::string ChooseTablePath(const std::string& initialFolder) override;
  bool Ask(const std::string& question) override;

 private:
  static LRESULT CALLBACK SubclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  // The menu of `control` (the file list, or a field of grid row `gridRow`), at `screen`, or
  // where the keyboard's selection is when the menu key asked for it.
  void OnContextMenu(HWND control, int gridRow, POINT screen, bool fromKeyboard);

  CTav1View& m_view;
  HWND m_frame;
  HWND m_fileList = nullptr;
  TableMenuCommands m_commands;
};

}  // namespace tav1::win
