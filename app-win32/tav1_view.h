// CTav1View: the memo form on the Win32 API. A child dialog built from the shared form
// template (in the form's font, so the dialog manager places every control in its dialog
// units), showing ten grid rows of the file table: row numbers, the owner-drawn file list
// (z_list.h), the memo lines and the marks; it shades odd table rows, scrolls, turns the user's
// edits of a line field into changes of the table and forwards every button to the table
// commands. It is the commands' WindowServices: message boxes, the file dialog, the file
// list's selection, the scroll bar, the redraw and the progress window.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app-win32/grid_tooltips.h"
#include "app-win32/progress_window.h"
#include "app-win32/z_list.h"
#include "form/form_template.h"
#include "memo/memo_commands.h"
#include "memo/tav1_doc.h"
#include "memo/window_services.h"

namespace tav1::win {

class TableMenu;

class CTav1View : public WindowServices {
 public:
  static constexpr COLORREF kShadedFieldColour = kOddRowColour;

  CTav1View(CTav1Doc& doc, HWND frame);
  ~CTav1View() override;
  CTav1View(const CTav1View&) = delete;
  CTav1View& operator=(const CTav1View&) = delete;

  // Creates the form's dialog as the frame's child; false when it cannot be created.
  bool Create();
  // Puts the template's first values in place and draws the empty grid.
  void OnInitialUpdate();

  HWND Window() const { return m_form; }
  // The form's size in pixels.
  SIZE Size() const;

  // Adds dropped files (or files named on the command line) as the add command would.
  void AddPaths(std::vector<std::string> nativePaths);
  // True while a command runs.
  bool CommandRunning() const { return m_commandRunning; }
  // The context menu's commands (table_menu.h) run as the form's commands do.
  void RunTableCommand(const std::function<void()>& command);
  MemoCommands& Commands() { return m_commands; }
  ProgressWindow& Progress() { return m_progress; }

  void RefreshGrid();

  // WindowServices
  void ShowMessage(const std::string& text) override;
  std::vector<std::string> ChooseFiles(const std::string& initialFolder) override;
  int SelectedGridRow() const override;
  void SelectGridRow(int row) override;
  SjisText StartNumberText() const override;
  void SetScrollPosition(int position) override;
  void Refresh() override;
  bool ReportProgress(size_t done, size_t total, const std::string& path) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void RunCommand(void (MemoCommands::*command)());
  void OnCommand(int id, int code);
  // The grid's scroll bar sent `code` (SB_LINEUP, ...) with the thumb at `thumbPosition`.
  void OnVScroll(int code, int thumbPosition);
  void OnLineChanged(int line, int gridRow);
  // Whether `control` is a field of a grid row that the last refresh shaded.
  bool IsShadedField(HWND control) const;
  INT_PTR OnCtlColorEdit(HDC dc, HWND control);
  void OnMeasureItem(MEASUREITEMSTRUCT& measure);
  void OnDrawItem(const DRAWITEMSTRUCT& draw);
  void SetFieldText(HWND field, const std::wstring& text);
  // The top of the line fields of grid row `row`, in the form's pixels.
  int GridRowTop(int row) const;
  // The height of every file-list row: the line fields' pitch, rounded.
  int GridRowPitch() const;
  // Starts the file list's rows level with the line fields.
  void LevelFileListWithGrid();
  // Pixels for 4 horizontal and 8 vertical dialog units of the form.
  SIZE BaseUnits() const;
  RECT ToPixels(int x, int y, int width, int height) const;
  // Puts every control of the template at its place in the form's units.
  void PlaceControls();

  CTav1Doc& m_doc;
  MemoCommands m_commands;
  HWND m_frame;
  HWND m_form = nullptr;
  HWND m_fileList = nullptr;
  HWND m_scrollBar = nullptr;
  // The controls of one grid row, with the form's control ids they are found by, and whether
  // the last refresh shaded them (the row stood for an odd table row).
  struct GridRowControls {
    explicit GridRowControls(int row)
        : line1Id(control_id::kLine1First + row),
          line2Id(control_id::kLine2First + row),
          marksId(control_id::kMarksFirst + row),
          numberId(control_id::RowNumber(row)) {}
    // Finds the row's controls among the form's children.
    void Attach(HWND form);
    // The fields that show the row's text and take its shading.
    std::array<HWND, 3> Fields() const { return {line1, line2, marks}; }
    // The field of memo line 1 or 2.
    HWND LineField(int line) const { return line == 1 ? line1 : line2; }

    int line1Id, line2Id, marksId, numberId;
    HWND line1 = nullptr;
    HWND line2 = nullptr;
    HWND marks = nullptr;
    HWND number = nullptr;
    bool shaded = false;
  };
  static std::array<GridRowControls, kGridRows> MakeGrid();
  std::array<GridRowControls, kGridRows> m_grid = MakeGrid();
  HWND m_folderField = nullptr;
  HWND m_startNumberField = nullptr;
  HBRUSH m_shadeBrush = nullptr;  // one brush for every shaded field
  COLORREF m_evenRowColour;       // the window colour when the form was made
  ProgressWindow m_progress;
  GridTooltips m_tooltips;
  std::unique_ptr<TableMenu> m_tableMenu;  // the file list's and the grid's context menu
  bool m_commandRunning = false;
  bool m_refreshing = false;
  // The table row of the first grid row at the last refresh: the file list shades its rows by it.
  int m_listTopIndex = 0;
};

}  // namespace tav1::win
