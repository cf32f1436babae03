// tav1: the window that edits the memo of many JWW drawings in one pass. It takes no
// arguments of its own (Qt's own options, such as -platform, still apply).
//
// One hook for scripts/screenshot.sh, which has no way to drive the file dialog: the
// environment variable TAV1_SCREENSHOT_FILES, when set, holds drawing paths, one a line, that
// are added right after start-up exactly as if they had been dropped on the window.
#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <string>
#include <vector>

#include "app/tav1_app.h"
#include "app/tav1_view.h"

namespace {

std::vector<std::string> ScreenshotFiles() {
  std::vector<std::string> paths;
  for (const QByteArray& line : qgetenv("TAV1_SCREENSHOT_FILES").split('\n')) {
    if (!line.isEmpty()) paths.push_back(line.toStdString());
  }
  return paths;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  tav1::CTav1App tav1App;
  if (!tav1App.InitInstance()) return 1;
  if (std::vector<std::string> paths = ScreenshotFiles(); !paths.empty()) {
    QTimer::singleShot(0, [&tav1App, paths] { tav1App.View().AddDroppedPaths(paths); });
  }
  return QApplication::exec();
}
