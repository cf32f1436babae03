// CMainFrame: the bare main window around the memo form: a title bar with a system menu, a
// minimize box and a close box but no maximize box, a sizing border, and no menu bar, toolbar
// or status bar. When it is smaller than the form, the form scrolls inside it. JWW files
// dropped on it are added to the table.
#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

class QMimeData;
class QScrollArea;

namespace tav1 {

class CTav1View;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // Takes `form` as its client.
  explicit CMainFrame(CTav1View* form);

  // Shrinks the window so that its client is no larger than the form; never enlarges it
  // beyond that nor beyond the screen.
  void ResizeParentToFit();

  // The local .jww files (any case of the extension) among dropped data, as native paths.
  static std::vector<std::string> DroppedDrawings(const QMimeData& data);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  CTav1View* m_form;
  QScrollArea* m_scrollArea;
};

}  // namespace tav1
