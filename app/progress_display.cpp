#include "app/progress_display.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>

#include "app/sjis_text.h"

namespace tav1 {
namespace {

int ClampToInt(size_t value) { return static_cast<int>(std::min<size_t>(value, INT_MAX)); }

}  // namespace

ProgressDisplay::ProgressDisplay(QWidget* parent) : m_parent(parent) {}

ProgressDisplay::~ProgressDisplay() = default;

bool ProgressDisplay::Report(size_t done, size_t total, const QString& item) {
  if (!m_dialog) {
    m_dialog = std::make_unique<QProgressDialog>(m_parent);
    m_dialog->setWindowTitle(FromSjis("\x54\x61\x76\x31"));           // Tav1
    m_dialog->setCancelButtonText(FromSjis("\xB7\xAC\xDD\xBE\xD9"));  // ｷｬﾝｾﾙ
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(kShowAfterMilliseconds);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumWidth(480);
    m_dialog->setRange(0, ClampToInt(total));
    m_dialog->setValue(0);
  }
  m_dialog->setMaximum(ClampToInt(total));
  m_dialog->setLabelText(item);
  m_dialog->setValue(ClampToInt(done));
  // Until the window shows, the form must not take clicks or keys in the middle of a command;
  // once it shows, it is modal and only its cancel button can be reached.
  QCoreApplication::processEvents(m_dialog->isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
  return !m_dialog->wasCanceled();
}

void ProgressDisplay::Finish() { m_dialog.reset(); }

}  // namespace tav1
