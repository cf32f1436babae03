// tav1: the window that edits the memo of many JWW drawings in one pass. "tav1 FILE..." adds
// the named drawings to the table once the window is shown, as the file chooser would
// (command_line.h); Qt's own options, such as -platform, still apply.
//
// One hook for scripts/screenshot.sh, which has no way to drive the file dialog: the
// environment variable TAV1_SCREENSHOT_FILES, when set, holds drawing paths, one a line, that
// are added right after start-up exactly as if they had been dropped on the window.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTimer>
#include <string>
#include <vector>

#include "app/command_line.h"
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
  // QApplication has taken its own options out of the arguments by now.
  std::vector<std::string> paths =
      tav1::FilesFromArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
  if (paths.empty()) paths = ScreenshotFiles();
  if (!paths.empty()) {
    // After the window is shown, so that a refusal's message box has it as its owner.
    QTimer::singleShot(0, [&tav1App, paths] { tav1App.View().AddDroppedPaths(paths); });
  }
  return QApplication::exec();
}
