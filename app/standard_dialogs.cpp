#include "app/standard_dialogs.h"

#include <QDir>

#include "app/sjis_text.h"

namespace tav1 {

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Warning,
                                           FromSjis("\x54\x61\x76\x31"),  // Tav1
                                           text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  return box;
}

std::unique_ptr<QFileDialog> MakeDrawingFileDialog(QWidget* parent, const QString& initialFolder) {
  auto dialog = std::make_unique<QFileDialog>(
      parent,
      FromSjis("\xCC\xA7\xB2\xD9\x82\xF0\x91\x49\x91\xF0\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
               "\x82\xA2"),  // ﾌｧｲﾙを選択してください
      initialFolder);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setOption(QFileDialog::ReadOnly, false);
  dialog->setNameFilter(
      FromSjis("\x4A\x57\x57\x20\xCC\xA7\xB2\xD9\x28\x2A\x2E\x6A\x77\x77\x29"));  // JWW ﾌｧｲﾙ(*.jww)
  // Without QDir::CaseSensitive the pattern *.jww also matches A.JWW.
  dialog->setFilter((dialog->filter() | QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot) &
                    ~QDir::CaseSensitive);
  return dialog;
}

}  // namespace tav1
