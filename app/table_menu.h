// TableMenu: the context menu of the file list and the grid's fields (right button or the
// menu key). It exports the table to CSV as `jwwmemo show --csv` writes it, imports a CSV or
// JSON table (its drawings enter the table as chosen files do, and its lines are set and
// marked "■" where they differ), and restores the selected row's drawing from Bak by the
// exchange `jwwmemo restore` makes. A line field keeps its own editing entries above these.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace tav1 {

class CTav1View;

class TableMenu : public QObject {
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
  void ExportCsv();
  void ImportTable();
  void RestoreSelected();

  static QString ExportText();
  static QString ImportText();
  static QString RestoreText();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Adds the three entries to `menu` and runs it; the chosen entry's command runs.
  void Run(QMenu& menu, const QPoint& globalPosition);
  void Tell(const QString& text);
  QString StartFolder() const;

  CTav1View& m_view;
  SavePathChooser m_chooseSavePath;
  TablePathChooser m_chooseTablePath;
  Confirmer m_confirm;
  MenuRunner m_runMenu;
};

}  // namespace tav1
