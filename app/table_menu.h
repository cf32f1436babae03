// TableMenu: the context menu of the file list and the grid's fields (right button or the
// menu key), bound to the table menu's commands in the core (memo/table_menu_commands.h):
// export to CSV, import of a CSV or JSON table, restore of the selected row from Bak. This
// class only shows the menu and the dialogs the commands ask for. A line field keeps its own
// editing entries above these.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "memo/table_menu_commands.h"
#include "memo/table_menu_services.h"

class QAction;
class QMenu;
class QWidget;

namespace tav1 {

class CTav1View;

class TableMenu : public QObject, public TableMenuServices {
  Q_OBJECT

 public:
  // Runs the save dialog for the CSV, from `initialFolder`; an empty text when cancelled.
  using SavePathChooser = std::function<QString(const QString& initialFolder)>;
  // Runs the open dialog for a table; an empty text when cancelled.
  using TablePathChooser = std::function<QString(const QString& initialFolder)>;
  // Asks a yes/no question; true for yes.
  using Confirmer = std::function<bool(const QString& question)>;
  // Shows the menu at a global position and returns the chosen action (null for none).
  using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPosition)>;

  explicit TableMenu(CTav1View& view);

  // Gives `widget` the menu: the file list (grid row from the item under the pointer) or a
  // field of grid row `gridRow`.
  void AttachToList(QWidget* list);
  void AttachToField(QWidget* field, int gridRow);

  // Replace the dialogs and the menu's own loop, e.g. in tests; empty restores the real ones.
  void SetSavePathChooser(SavePathChooser chooser) { m_chooseSavePath = std::move(chooser); }
  void SetTablePathChooser(TablePathChooser chooser) { m_chooseTablePath = std::move(chooser); }
  void SetConfirmer(Confirmer confirmer) { m_confirm = std::move(confirmer); }
  void SetMenuRunner(MenuRunner runner) { m_runMenu = std::move(runner); }

  // The three commands, as the menu runs them.
  void ExportCsv() { m_commands.Export(); }
  void ImportTable() { m_commands.Import(); }
  void RestoreSelected() { m_commands.RestoreSelected(); }

  static QString ExportText();
  static QString ImportText();
  static QString RestoreText();

  // TableMenuServices
  std::optional<ExportChoice> ChooseExportPath(const std::string& initialFolder) override;
  std::string ChooseTablePath(const std::string& initialFolder) override;
  bool Ask(const std::string& question) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Adds the three entries to `menu` and runs it; the chosen entry's command runs.
  void Run(QMenu& menu, const QPoint& globalPosition);

  CTav1View& m_view;
  TableMenuCommands m_commands;
  SavePathChooser m_chooseSavePath;
  TablePathChooser m_chooseTablePath;
  Confirmer m_confirm;
  MenuRunner m_runMenu;
};

}  // namespace tav1
