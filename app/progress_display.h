// ProgressDisplay: the progress window of long commands (adding or executing many files). It
// appears only when the work lasts longer than half a second, names the file being
// processed and offers a cancel button; the command then stops after its current file.
#pragma once

#include <QProgressDialog>
#include <QString>
#include <cstddef>
#include <memory>

namespace tav1 {

class ProgressDisplay {
 public:
  static constexpr int kShowAfterMilliseconds = 500;

  explicit ProgressDisplay(QWidget* parent);
  ~ProgressDisplay();

  // Called before each file with the number of files done. Lets the window repaint and the
  // cancel button work; returns false once the user has cancelled.
  bool Report(size_t done, size_t total, const QString& item);
  // Closes the window at the end of the command.
  void Finish();

  // The window of the running command, or null; for tests.
  QProgressDialog* Dialog() const { return m_dialog.get(); }

 private:
  QWidget* m_parent;
  std::unique_ptr<QProgressDialog> m_dialog;
};

}  // namespace tav1
