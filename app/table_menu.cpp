#include "app/table_menu.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <map>
#include <memory>
#include <optional>

#include "app/line_field.h"
#include "app/sjis_text.h"
#include "app/standard_dialogs.h"
#include "app/tav1_view.h"
#include "app/z_list.h"
#include "format/drawing_slot.h"
#include "memo/char_mapping.h"
#include "memo/memo_lines.h"
#include "memo/memo_messages.h"
#include "memo/memo_table.h"
#include "memo/restore.h"

namespace tav1 {
namespace {

const char* const kGridRowProperty = "tav1GridRow";

// The Shift_JIS line of a table cell, or nothing with `problem` set.
std::optional<SjisText> CellLine(const std::optional<std::string>& cell, QString& problem) {
  if (!cell) return std::nullopt;
  if (cell->find_first_of("\r\n") != std::string::npos) {
    problem = QStringLiteral("改行は入れられません");
    return std::nullopt;
  }
  const QString text = QString::fromUtf8(MapInputCharacters(*cell));
  if (!IsSjisEncodable(text)) {
    problem = QStringLiteral("Shift_JIS にない文字があります");
    return std::nullopt;
  }
  return ToSjis(text);
}

// The table file's text in UTF-8.
std::string TableText(const std::string& bytes) {
  switch (DetectTableEncoding(bytes)) {
    case TableEncoding::utf8WithBom:
      return bytes.substr(kUtf8Bom.size());
    case TableEncoding::utf8:
      return bytes;
    case TableEncoding::shiftJis:
      break;
  }
  // A table saved as Shift_JIS: its bytes are Shift_JIS text.
  return FromSjis(SjisText(bytes)).toUtf8().toStdString();
}

}  // namespace

TableMenu::TableMenu(CTav1View& view) : QObject(&view), m_view(view) {}

QString TableMenu::ExportText() { return QStringLiteral("表をCSVに書き出す..."); }
QString TableMenu::ImportText() { return QStringLiteral("表を読み込む(CSV/JSON)..."); }
QString TableMenu::RestoreText() { return QStringLiteral("Bakから元に戻す..."); }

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
      const QPoint inViewport = list.viewport()->mapFrom(widget, menuEvent->pos());
      if (QListWidgetItem* item = list.itemAt(inViewport)) {
        list.setCurrentRow(list.row(item), QItemSelectionModel::ClearAndSelect);
      }
    }
    owned = std::make_unique<QMenu>(widget);
  } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    const int gridRow = field->property(kGridRowProperty).toInt();
    if (m_view.Commands().RowAtGrid(gridRow) != nullptr) m_view.SelectGridRow(gridRow);
    auto* lineField = qobject_cast<LineField*>(field);  // its paste takes what the field takes
    owned.reset(lineField ? lineField->CreateEditMenu() : field->createStandardContextMenu());
    owned->addSeparator();
  } else {
    return QObject::eventFilter(watched, event);
  }
  Run(*owned, menuEvent->globalPos());
  return true;
}

void TableMenu::Run(QMenu& menu, const QPoint& globalPosition) {
  QAction* exportAction = menu.addAction(ExportText());
  QAction* importAction = menu.addAction(ImportText());
  QAction* restoreAction = menu.addAction(RestoreText());
  const bool hasRows = !m_view.Commands().Doc().entries.empty();
  exportAction->setEnabled(hasRows);
  restoreAction->setEnabled(hasRows);
  QAction* chosen = m_runMenu ? m_runMenu(menu, globalPosition) : menu.exec(globalPosition);
  if (chosen == exportAction) ExportCsv();
  if (chosen == importAction) ImportTable();
  if (chosen == restoreAction) RestoreSelected();
}

void TableMenu::Tell(const QString& text) { m_view.ShowMessage(text.toStdString()); }

QString TableMenu::StartFolder() const {
  return QString::fromUtf8(m_view.Commands().selectedFolder.Utf8());
}

void TableMenu::ExportCsv() {
  const std::vector<MemoEntry>& entries = m_view.Commands().Doc().entries;
  if (entries.empty()) {
    m_view.ShowMessage(std::string(kMsgChooseFiles));
    return;
  }
  QString path;
  if (m_chooseSavePath) {
    path = m_chooseSavePath(StartFolder());
  } else {
    path = QFileDialog::getSaveFileName(&m_view, ExportText(), StartFolder(),
                                        QStringLiteral("CSV ﾌｧｲﾙ(*.csv)"));
  }
  if (path.isEmpty()) return;

  std::string csv(kUtf8Bom);
  csv += CsvHeader();
  for (const MemoEntry& row : entries) {
    csv += CsvRecord(row.path.Utf8(), FromSjis(row.line1).toUtf8().toStdString(),
                     FromSjis(row.line2).toUtf8().toStdString());
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
      !file.commit()) {
    Tell(QStringLiteral("書き出せませんでした: ") + path + QStringLiteral("\n") + file.errorString());
  }
}

void TableMenu::ImportTable() {
  QString tablePath;
  if (m_chooseTablePath) {
    tablePath = m_chooseTablePath(StartFolder());
  } else {
    tablePath = QFileDialog::getOpenFileName(
        &m_view, ImportText(), StartFolder(),
        QStringLiteral("表 (*.csv *.json);;すべてのﾌｧｲﾙ (*)"));
  }
  if (tablePath.isEmpty()) return;
  const QString failure = QStringLiteral("表を読み込めません: ") + tablePath + QStringLiteral("\n");

  QFile file(tablePath);
  if (!file.open(QIODevice::ReadOnly)) {
    Tell(failure + file.errorString());
    return;
  }
  const TableReadResult table = ReadMemoTable(TableText(file.readAll().toStdString()));
  if (table.error) {
    Tell(failure + QString::fromUtf8(*table.error));
    return;
  }

  // Every row is checked before the table changes. Relative paths are taken from the
  // table's folder.
  struct Wanted {
    std::string path;
    std::optional<SjisText> line1;
    std::optional<SjisText> line2;
  };
  std::vector<Wanted> wanted;
  std::map<QString, size_t> rowOfPath;
  const QDir tableFolder = QFileInfo(tablePath).absoluteDir();
  for (const TableRow& row : table.rows) {
    const QString rowText = QStringLiteral("%1 行目: ").arg(row.number);
    if (row.path.empty()) {
      Tell(failure + rowText + QStringLiteral("path が空です"));
      return;
    }
    const QString absolute =
        QDir::cleanPath(tableFolder.absoluteFilePath(QString::fromUtf8(row.path)));
    if (const auto earlier = rowOfPath.find(absolute); earlier != rowOfPath.end()) {
      Tell(failure + rowText + QStringLiteral("%1 行目と同じファイルです").arg(earlier->second));
      return;
    }
    rowOfPath.emplace(absolute, row.number);
    Wanted lines{QFile::encodeName(QDir::toNativeSeparators(absolute)).toStdString(), {}, {}};
    QString problem;
    lines.line1 = CellLine(row.line1, problem);
    if (problem.isEmpty()) lines.line2 = CellLine(row.line2, problem);
    if (!problem.isEmpty()) {
      Tell(failure + rowText + problem);
      return;
    }
    wanted.push_back(std::move(lines));
  }

  std::vector<std::string> paths;
  for (const Wanted& row : wanted) paths.push_back(row.path);
  m_view.AddDroppedPaths(paths);

  std::vector<MemoEntry>& entries = m_view.Commands().Doc().entries;
  std::map<DrawingPath, MemoEntry*> entryOfPath;
  for (MemoEntry& entry : entries) entryOfPath.emplace(entry.path, &entry);
  for (const Wanted& row : wanted) {
    const auto entry = entryOfPath.find(DrawingPath(row.path));
    if (entry == entryOfPath.end()) continue;  // refused by the folder rule, or unreadable
    MemoEntry& target = *entry->second;
    if (row.line1 && !SameText(*row.line1, target.line1)) {
      target.line1 = *row.line1;
      target.mark1 = Mark::changed;
    }
    if (row.line2 && !SameText(*row.line2, target.line2)) {
      target.line2 = *row.line2;
      target.mark2 = Mark::changed;
    }
  }
  m_view.Commands().RefreshGrid();
}

void TableMenu::RestoreSelected() {
  MemoCommands& commands = m_view.Commands();
  const int gridRow = m_view.SelectedGridRow();
  const MemoEntry* shown = gridRow >= 0 ? commands.RowAtGrid(gridRow) : nullptr;
  if (shown == nullptr) {
    m_view.ShowMessage(std::string(kMsgChooseFiles));
    return;
  }
  const size_t index = static_cast<size_t>(shown - commands.Doc().entries.data());
  const QString name = QString::fromUtf8(shown->fileName.Utf8());
  const QString question =
      name + QStringLiteral(" を Bak のファイルと入れ替えて元に戻しますか?\n"
                            "今の内容は Bak に移ります(もう一度戻すと今の内容に戻ります)。");
  bool yes = false;
  if (m_confirm) {
    yes = m_confirm(question);
  } else {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(&m_view, question);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    yes = box->exec() == QMessageBox::Yes;
  }
  if (!yes) return;

  CTav1Doc& doc = commands.Doc();
  const RestoreResult result = RestoreFromBackup(doc.Env(), shown->path, false);
  if (result.outcome != RestoreOutcome::restored) {
    Tell(name + QStringLiteral(" を元に戻せませんでした\n") +
         QString::fromUtf8(result.error.value_or("")));
    return;
  }
  // The row shows the restored drawing's lines, as if it had just been added.
  MemoEntry& row = doc.entries[index];
  if (!doc.LoadDrawing(row) && doc.drawing.kiso.m_strMemo.IsUtf16()) {
    // Its memo holds text that Shift_JIS cannot hold: the row can no longer be edited.
    row.mark1 = Mark::failed;
  } else if (row.mark1 != Mark::none && row.mark1 != Mark::failed) {
    row.memo = SjisText(doc.drawing.kiso.m_strMemo.Sjis());
    const MemoLines lines = SplitMemo(row.memo);
    row.line1 = lines.line1;
    row.line2 = lines.line2;
    row.mark1 = Mark::unchanged;
    row.mark2 = Mark::unchanged;
  }
  m_view.Commands().RefreshGrid();
}

}  // namespace tav1
