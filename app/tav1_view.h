// CTav1View: the memo form. Lays out the controls of the form's template (dialog units turned
// into pixels with the form font's metrics), shows ten grid rows of the file table with their
// row numbers, file names, memo lines and marks, shades odd table rows, scrolls, turns the
// user's edits of a line field into changes of the table, and forwards every button to the
// table commands. It is the commands' WindowServices: message boxes, the file chooser, the
// file list's selection, the scroll bar, the redraw and the progress window.
//
// Every control with an id has that id, in decimal, as its object name ("1000" is the file
// list, "1004" the line-1 field of grid row 0; see form/form_template.h).
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_units.h"
#include "app/progress_display.h"
#include "form/form_template.h"
#include "memo/memo_commands.h"
#include "memo/tav1_doc.h"
#include "memo/window_services.h"

class QLineEdit;
class QPushButton;

namespace tav1 {

class CZList;
class GridScrollBar;
class LineField;
class RowNumberField;
class TableMenu;
struct ControlTemplate;

class CTav1View : public QWidget, public WindowServices {
  Q_OBJECT

 public:
  static constexpr QRgb kShadedFieldColour = kShadedFieldRgb;

  // Runs the file chooser from `initialFolder` (native path, may be empty); returns the chosen
  // files' native paths, none when cancelled.
  using FileChooser = std::function<std::vector<std::string>(const std::string& initialFolder)>;
  // Shows one message (Shift_JIS) and returns when the user has closed it.
  using MessagePresenter = std::function<void(const std::string& sjisText)>;

  explicit CTav1View(CTav1Doc& doc, QWidget* parent = nullptr);
  ~CTav1View() override;

  // Puts the template's first values in place and draws the empty grid.
  void OnInitialUpdate();

  // Replace the modal dialogs, e.g. in tests; an empty function restores the real dialog.
  void SetFileChooser(FileChooser chooser) { m_chooseFiles = std::move(chooser); }
  void SetMessagePresenter(MessagePresenter presenter) { m_showMessage = std::move(presenter); }

  // Adds dropped files through the same rules and messages as the file chooser.
  void AddDroppedPaths(std::vector<std::string> nativePaths);

  // Redraws the grid from the table, topIndex and startNumber.
  void RefreshGrid();

  MemoCommands& Commands() { return m_commands; }
  const DialogUnits& Units() const { return m_units; }
  CZList& FileList() const { return *m_fileList; }
  // The context menu of the file list and the grid.
  TableMenu& Menu() const { return *m_tableMenu; }
  // The progress window of the running command; for tests.
  QProgressDialog* ProgressDialog() const { return m_progress.Dialog(); }
  ProgressDisplay& Progress() { return m_progress; }

  // WindowServices
  void ShowMessage(const std::string& text) override;
  std::vector<std::string> ChooseFiles(const std::string& initialFolder) override;
  int SelectedGridRow() const override;
  void SelectGridRow(int row) override;
  SjisText StartNumberText() const override;
  void SetScrollPosition(int position) override;
  void Refresh() override;
  bool ReportProgress(size_t done, size_t total, const std::string& path) override;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void CreateControls();
  QWidget* CreateControl(const ControlTemplate& control);
  void ConnectCommands();
  void LevelFileListWithGrid();

  // Runs one table command; the progress window closes when it ends. A command started while
  // another one runs (a click that slipped in while the progress window was hidden) is
  // dropped.
  void RunCommand(void (MemoCommands::*command)());
  // A value set on the scroll bar from outside an action.
  void OnVScroll(int position);
  // Every action on the scroll bar (QAbstractSlider::SliderAction): the grid's scroll handler.
  void OnScrollAction(int action);
  void OnLineChanged(int line, int gridRow);
  void OnQuit();
  void ShadeGridRow(int gridRow, bool shaded);
  // The member that keeps the button with this control id, or null for another control.
  QPushButton** ButtonMember(int id);

  CTav1Doc& m_doc;
  MemoCommands m_commands;
  DialogUnits m_units;
  ProgressDisplay m_progress;
  FileChooser m_chooseFiles;
  MessagePresenter m_showMessage;
  bool m_commandRunning = false;

  TableMenu* m_tableMenu = nullptr;
  QPushButton* m_addFilesButton = nullptr;
  QPushButton* m_deleteButton = nullptr;
  QPushButton* m_moveDownButton = nullptr;
  QPushButton* m_clearAllButton = nullptr;
  QPushButton* m_moveUpButton = nullptr;
  QPushButton* m_executeButton = nullptr;
  QPushButton* m_numberingButton = nullptr;
  QPushButton* m_quitButton = nullptr;
  CZList* m_fileList = nullptr;
  GridScrollBar* m_scrollBar = nullptr;
  // The widgets of one grid row, with the form's control ids they are made from.
  struct GridRowWidgets {
    explicit GridRowWidgets(int row)
        : line1Id(control_id::kLine1First + row),
          line2Id(control_id::kLine2First + row),
          marksId(control_id::kMarksFirst + row),
          numberId(control_id::RowNumber(row)) {}
    // The fields that show the row's text and take its shading.
    std::array<LineField*, 3> Fields() const { return {line1, line2, marks}; }

    int line1Id, line2Id, marksId, numberId;
    LineField* line1 = nullptr;
    LineField* line2 = nullptr;
    LineField* marks = nullptr;
    RowNumberField* number = nullptr;
  };
  static std::array<GridRowWidgets, kGridRows> MakeGrid();
  std::array<GridRowWidgets, kGridRows> m_grid = MakeGrid();
  QColor m_fieldColour;  // the background of unshaded fields
  QLineEdit* m_folderField = nullptr;
  LineField* m_startNumberField = nullptr;
};

}  // namespace tav1
