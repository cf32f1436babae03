/*
 * Builds the message box and the drawing chooser with their settings and leaves running them to
 * the caller. The chooser replaces accept so that a mixed choice of files and folders closes the
 * dialog, and ChosenFiles then gives the files alone; read the result through it, as selectedFiles
 * still holds the folders.
 */
#include "app/standard_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tav1 {

// The box also has a parent, so the returned pointer must be destroyed before that parent, which
// would otherwise delete it too.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Tav1"), text,
                                           QMessageBox::Ok, parent);
  // Text holding "<" or "&" is shown as it stands, not read as markup.
  box->setTextFormat(Qt::PlainText);
  return box;
}

DrawingFileDialog::DrawingFileDialog(QWidget* parent, const QString& caption,
                                     const QString& initialFolder)
    : QFileDialog(parent, caption, initialFolder) {}

QStringList DrawingFileDialog::ChosenFiles() const {
  QStringList files;
  for (const QString& path : selectedFiles()) {
    if (!QFileInfo(path).isDir()) files.push_back(path);
  }
  return files;
}

void DrawingFileDialog::accept() {
  const QStringList chosen = selectedFiles();
  const QStringList files = ChosenFiles();
  const bool allExist = std::all_of(files.begin(), files.end(),
                                    [](const QString& path) { return QFileInfo::exists(path); });
  // With a.jww and Bak chosen, files has 1 entry and chosen 2, so the dialog closes here. Files
  // alone, a folder alone or a typed name that does not exist take Qt's usual path below.
  if (!files.isEmpty() && files.size() != chosen.size() && allExist) {
    // Files and folders together: the files are meant. (Qt's dialog would open the first
    // folder instead.)
    QDialog::accept();
    return;
  }
  QFileDialog::accept();
}

std::unique_ptr<DrawingFileDialog> MakeDrawingFileDialog(QWidget* parent,
                                                         const QString& initialFolder) {
  auto dialog = std::make_unique<DrawingFileDialog>(
      parent, QStringLiteral("ﾌｧｲﾙを選択してください"), initialFolder);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setOption(QFileDialog::ReadOnly, false);
  dialog->setNameFilter(QStringLiteral("JWW ﾌｧｲﾙ(*.jww)"));
  // Without QDir::CaseSensitive the pattern *.jww also matches A.JWW.
  dialog->setFilter((dialog->filter() | QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot) &
                    ~QDir::CaseSensitive);
  return dialog;
}

}  // namespace tav1
