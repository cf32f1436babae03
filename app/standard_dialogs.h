// The two standard dialogs of the window, built but not run, so that their settings can be
// checked without a modal loop: the application's message box and the drawing file chooser.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <memory>

namespace tav1 {

// The application's message box: captioned "Tav1", the warning (exclamation) icon and one OK
// button.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text);

// The open dialog for JWW drawings. Folders chosen together with files are left out (selecting
// all files of a folder also selects its Bak folder); a folder chosen alone is opened, as
// usual.
class DrawingFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  DrawingFileDialog(QWidget* parent, const QString& caption, const QString& initialFolder);

  // The chosen files' paths, without folders.
  QStringList ChosenFiles() const;

 public Q_SLOTS:
  void accept() override;
};

// The open dialog for JWW drawings: titled "ﾌｧｲﾙを選択してください", one filter
// "JWW ﾌｧｲﾙ(*.jww)" that matches .jww in any case, several existing files, opening in
// `initialFolder` (the platform's choice when empty). It is Qt's own dialog, which speaks the
// window's language (Japanese) whatever the desktop's.
std::unique_ptr<DrawingFileDialog> MakeDrawingFileDialog(QWidget* parent,
                                                         const QString& initialFolder);

}  // namespace tav1
