// ProgressDisplay: the progress window of long commands (adding or executing many files). It
// appears only when the work lasts longer than half a second, names the file being
// processed and offers a cancel button; the command then stops after its current file.
//
// A message of the command always comes first: while one is open the progress window is
// hidden and cannot appear, so the message keeps the keyboard and answering it (Enter, Space,
// its button) goes on with the command. Only the progress window's own cancel button (or its
// close box) cancels; Enter and Escape pressed in it do nothing, so a key meant for a message
// that has just closed cannot stop the command.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>
#include <cstddef>
#include <memory>

class QPushButton;

namespace tav1 {

class ProgressDisplay {
 public:
  static constexpr int kShowAfterMilliseconds = 500;

  explicit ProgressDisplay(QWidget* parent);
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // How long a command runs before the window appears; for tests.
  void SetShowAfter(int milliseconds) { m_showAfter = milliseconds; }

  // Called before each file with the number of files done. Shows the window once it is due
  // and no message is open, lets the window repaint and the cancel button work; returns false
  // once the user has cancelled.
  bool Report(size_t done, size_t total, const QString& item);
  // Closes the window at the end of the command.
  void Finish();

  // Keeps the window hidden while the command shows a message.
  class MessageScope {
   public:
    explicit MessageScope(ProgressDisplay& progress);
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

   private:
    ProgressDisplay& m_progress;
  };

  // The window of the running command, or null; for tests.
  QProgressDialog* Dialog() const;
  // Its cancel button, or null; for tests.
  QPushButton* CancelButton() const;

 private:
  class Window;

  QWidget* m_parent;
  int m_showAfter = kShowAfterMilliseconds;
  QElapsedTimer m_clock;  // since the command's first report
  int m_messagesOpen = 0;
  std::unique_ptr<Window> m_window;
};

}  // namespace tav1
