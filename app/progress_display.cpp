#include "app/progress_display.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <climits>

namespace tav1 {
namespace {

int ClampToInt(size_t value) { return static_cast<int>(std::min<size_t>(value, INT_MAX)); }

}  // namespace

// The progress dialog, shown only when ProgressDisplay says so: QProgressDialog would also show
// itself from its own timer, which may run out while a message box is open and put the
// progress window over it, with the keyboard.
class ProgressDisplay::Window : public QProgressDialog {
 public:
  explicit Window(QWidget* parent) : QProgressDialog(parent) {
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    // Not a default button: Enter in the window presses nothing.
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    setCancelButton(m_cancel);
    setCancelButtonText(m_cancel->text());  // kept when the language changes
    // The dialog binds Escape to its cancel signal; only the button cancels.
    for (QShortcut* shortcut : findChildren<QShortcut*>()) shortcut->setEnabled(false);
  }

  void Present(bool shown) {
    m_mayShow = shown;
    QProgressDialog::setVisible(shown);
  }

  void setVisible(bool visible) override {
    if (visible && !m_mayShow) return;
    QProgressDialog::setVisible(visible);
  }

  QPushButton* CancelButton() const { return m_cancel; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        event->accept();
        return;
      default:
        QProgressDialog::keyPressEvent(event);
    }
  }

 private:
  QPushButton* m_cancel;
  bool m_mayShow = false;
};

ProgressDisplay::ProgressDisplay(QWidget* parent) : m_parent(parent) {}

ProgressDisplay::~ProgressDisplay() = default;

bool ProgressDisplay::Report(size_t done, size_t total, const QString& item) {
  if (!m_window) {
    m_clock.start();
    m_window = std::make_unique<Window>(m_parent);
    m_window->setWindowTitle(QStringLiteral("Tav1"));
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setMinimumDuration(kShowAfterMilliseconds);
    m_window->setAutoClose(false);
    m_window->setAutoReset(false);
    m_window->setMinimumWidth(480);
    m_window->setRange(0, ClampToInt(total));
    m_window->setValue(0);
  }
  if (m_window->wasCanceled()) return false;
  m_window->setMaximum(ClampToInt(total));
  m_window->setLabelText(item);
  m_window->setValue(ClampToInt(done));
  if (!m_window->isVisible() && m_messagesOpen == 0 && m_clock.elapsed() >= m_showAfter) {
    m_window->Present(true);
  }
  // Until the window shows, the form must not take clicks or keys in the middle of a command;
  // once it shows, it is modal and only its cancel button can be reached.
  QCoreApplication::processEvents(m_window->isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
  if (!m_window->wasCanceled()) return true;
  m_window->Present(false);
  return false;
}

void ProgressDisplay::Finish() {
  m_window.reset();
  m_clock.invalidate();
}

QProgressDialog* ProgressDisplay::Dialog() const { return m_window.get(); }

QPushButton* ProgressDisplay::CancelButton() const {
  return m_window ? m_window->CancelButton() : nullptr;
}

ProgressDisplay::MessageScope::MessageScope(ProgressDisplay& progress) : m_progress(progress) {
  ++m_progress.m_messagesOpen;
  if (m_progress.m_window) m_progress.m_window->Present(false);
}

ProgressDisplay::MessageScope::~MessageScope() {
  // The window comes back at the command's next file.
  --m_progress.m_messagesOpen;
}

}  // namespace tav1
