/*
 * Adds the table's export, import and restore commands to the context menus of the file list and
 * the grid's fields. The Attach methods install this object as event filter; eventFilter then
 * moves the selection to the row concerned, builds the base menu and hands it to Run, which adds
 * the three actions and carries out the chosen one. The Choose methods and Ask put the questions
 * to the user, each through a replaceable function when one is set, else through a real dialog.
 */
#include "app/table_menu.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <memory>

#include "app/line_field.h"
#include "app/standard_dialogs.h"
#include "app/tav1_view.h"
#include "app/z_list.h"

namespace tav1 {
namespace {

// The filter receives just the widget, so each field carries its grid row as a dynamic property
// under this name.
const char* const kGridRowProperty = "tav1GridRow";

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A native path from a dialog's answer; empty stays empty.
std::string NativePath(const QString& path) {
  return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

}  // namespace

TableMenu::TableMenu(CTav1View& view)
    : QObject(&view), m_view(view), m_commands(view.Commands(), view, *this) {}

QString TableMenu::ExportText() { return FromUtf8(kMenuExportTable); }
QString TableMenu::ImportText() { return FromUtf8(kMenuImportTable); }
QString TableMenu::RestoreText() { return FromUtf8(kMenuRestoreRow); }

// A right click arrives at the viewport, which covers the rows, while the menu key's event goes to
// the widget with the focus, so both are watched.
void TableMenu::AttachToList(QWidget* list) {
  list->installEventFilter(this);
  if (auto* view = qobject_cast<QAbstractScrollArea*>(list)) view->viewport()->installEventFilter(this);
}

void TableMenu::AttachToField(QWidget* field, int gridRow) {
  field->setProperty(kGridRowProperty, gridRow);
  field->installEventFilter(this);
}

bool TableMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ContextMenu) return QObject::eventFilter(watched, event);
  auto* menuEvent = static_cast<QContextMenuEvent*>(event);
  auto* widget = qobject_cast<QWidget*>(watched);
  CZList& list = m_view.FileList();
  std::unique_ptr<QMenu> owned;
  if (widget == &list || widget == list.viewport()) {
    // The row under the pointer becomes the selected one; the menu key keeps the selection.
    if (menuEvent->reason() == QContextMenuEvent::Mouse) {
      // The position is relative to whichever of the two widgets was hit. With a viewport 2 pixels
      // inside the list, (10, 10) on the list is (8, 8) here. A click below the last row finds no
      // item and leaves the selection alone.
      const QPoint inViewport = list.viewport()->mapFrom(widget, menuEvent->pos());
      if (QListWidgetItem* item = list.itemAt(inViewport)) {
        list.setCurrentRow(list.row(item), QItemSelectionModel::ClearAndSelect);
      }
    }
    owned = std::make_unique<QMenu>(widget);
  } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    const int gridRow = field->property(kGridRowProperty).toInt();
    // Selected before the menu opens, so that its commands act on the clicked row; where RowAtGrid
    // gives null the selection stays.
    if (m_view.Commands().RowAtGrid(gridRow) != nullptr) m_view.SelectGridRow(gridRow);
    auto* lineField = qobject_cast<LineField*>(field);  // its paste takes what the field takes
    owned.reset(lineField ? lineField->CreateEditMenu() : field->createStandardContextMenu());
    owned->addSeparator();
  } else {
    return QObject::eventFilter(watched, event);
  }
  // The call returns once the menu is closed and its command done. Returning true then keeps the
  // widget from opening its own context menu as well.
  Run(*owned, menuEvent->globalPos());
  return true;
}

void TableMenu::Run(QMenu& menu, const QPoint& globalPosition) {
  QAction* exportAction = menu.addAction(ExportText());
  QAction* importAction = menu.addAction(ImportText());
  QAction* restoreAction = menu.addAction(RestoreText());
  // Export and restore need rows to work on; import stays enabled for an empty table.
  exportAction->setEnabled(m_commands.HasRows());
  restoreAction->setEnabled(m_commands.HasRows());
  // Null when the menu is dismissed. An edit action such as copy has already done its work when it
  // comes back here, and it matches none of the three below.
  QAction* chosen = m_runMenu ? m_runMenu(menu, globalPosition) : menu.exec(globalPosition);
  if (chosen == exportAction) ExportCsv();
  if (chosen == importAction) ImportTable();
  if (chosen == restoreAction) RestoreSelected();
  // The adding of an import showed its progress window.
  m_view.Progress().Finish();
}

std::optional<ExportChoice> TableMenu::ChooseExportPath(const std::string& initialFolder) {
  const QString folder = FromUtf8(initialFolder);
  QString path;
  // A path from this function is taken as it comes, without the suffix that turns "rows" into
  // "rows.csv" in the dialog.
  if (m_chooseSavePath) {
    path = m_chooseSavePath(folder);
  } else {
    // The dialog adds the suffix itself, so that it asks about the file that will be written.
    QFileDialog dialog(&m_view, ExportText(), folder, QStringLiteral("CSV ﾌｧｲﾙ(*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      path = dialog.selectedFiles().first();
    }
  }
  if (path.isEmpty()) return std::nullopt;
  // The type is csv whatever the suffix: a typed rows.txt keeps its name.
  return ExportChoice{NativePath(path), TableFileType::csv};
}

// An empty result means that no file was chosen.
std::string TableMenu::ChooseTablePath(const std::string& initialFolder) {
  const QString folder = FromUtf8(initialFolder);
  if (m_chooseTablePath) return NativePath(m_chooseTablePath(folder));
  return NativePath(QFileDialog::getOpenFileName(
      &m_view, ImportText(), folder,
      QStringLiteral("表 (*.csv *.tsv *.txt *.json);;すべてのﾌｧｲﾙ (*)")));
}

bool TableMenu::Ask(const std::string& question) {
  const QString text = FromUtf8(question);
  if (m_confirm) return m_confirm(text);
  const std::unique_ptr<QMessageBox> box = MakeMessageBox(&m_view, text);
  // Replaces the single OK button the box was made with. No is the default and also what Escape
  // gives, so a stray key does not confirm.
  box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box->setDefaultButton(QMessageBox::No);
  return box->exec() == QMessageBox::Yes;
}

}  // namespace tav1
