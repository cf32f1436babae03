/*
 * Puts the form into a scroll area as the window's centre and passes drawings dragged in from
 * outside on to it. The three drag handlers share one filter, DroppedDrawings, so a drag is
 * accepted while it hovers under the same condition by which its drop is used. The window stores
 * no paths itself: dropEvent moves them to the form's AddDroppedPaths.
 */
#include "app/main_frame.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>

#include "app/tav1_view.h"

namespace tav1 {

CMainFrame::CMainFrame(CTav1View* form)
    : QMainWindow(nullptr), m_form(form), m_scrollArea(new QScrollArea(this)) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  m_scrollArea->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);  // sunken client edge
  // The form keeps its own size instead of stretching with the window; ResizeParentToFit measures
  // that size.
  m_scrollArea->setWidgetResizable(false);
  m_scrollArea->setWidget(form);
  setCentralWidget(m_scrollArea);
  setAcceptDrops(true);
}

void CMainFrame::ResizeParentToFit() {
  // frameWidth is the width of one side, so it counts twice: a form 800 wide in a frame of 2 asks
  // for 804.
  const int frame = 2 * m_scrollArea->frameWidth();
  QSize fit = m_form->size() + QSize(frame, frame);
  if (const QScreen* screen = this->screen()) {
    const QSize available = screen->availableGeometry().size();
    // Leave room for the window's own border and title bar.
    fit = fit.boundedTo(available - QSize(16, 48));
  }
  resize(fit);
}

std::vector<std::string> CMainFrame::DroppedDrawings(const QMimeData& data) {
  std::vector<std::string> paths;
  if (!data.hasUrls()) return paths;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QString file = url.toLocalFile();
    // The suffix is what follows the last dot: plan.v2.JWW passes, plan.jww.bak does not.
    if (QFileInfo(file).suffix().compare(QStringLiteral("jww"), Qt::CaseInsensitive) != 0) {
      continue;
    }
    paths.push_back(QFile::encodeName(file).toStdString());
  }
  return paths;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedDrawings(*event->mimeData()).empty()) event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedDrawings(*event->mimeData()).empty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = DroppedDrawings(*event->mimeData());
  if (paths.empty()) return;
  event->acceptProposedAction();
  m_form->AddDroppedPaths(std::move(paths));
}

}  // namespace tav1
