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

// The open dialog for JWW drawings: titled "ﾌｧｲﾙを選択してください", one filter
// "JWW ﾌｧｲﾙ(*.jww)" that matches .jww in any case, several existing files, opening in
// `initialFolder` (the platform's choice when empty).
std::unique_ptr<QFileDialog> MakeDrawingFileDialog(QWidget* parent, const QString& initialFolder);

}  // namespace tav1
