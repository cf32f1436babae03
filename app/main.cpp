// tav1: the window that edits the memo of many JWW drawings in one pass. "tav1 FILE..." adds
// the named drawings to the table once the window is shown, as the file chooser would
// (command_line.h); Qt's own options, such as -platform, still apply. One window serves the
// user on a display: while it runs, a further start hands its drawings to it and ends
// (single_instance.h), so "Open with" on more drawings fills the same table.
//
// One hook for scripts/screenshot.sh, which has no way to drive the file dialog: the
// environment variable TAV1_SCREENSHOT_FILES, when set, holds drawing paths, one a line, that
// are added right after start-up exactly as if they had been dropped on the window.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QWindow>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/single_instance.h"
#include "app/tav1_app.h"

namespace {

// A desktop that started this program with startup notification (X11's DESKTOP_STARTUP_ID)
// shows that it is starting until a window of the program appears. When the drawings went to
// the window that runs already, none will: Qt ends the notification when it first shows a
// window, so a window of one pixel, outside the screen and never taking input, is shown and
// closed at once.
void EndStartupNotification() {
  QWindow window;
  window.setFlags(Qt::ToolTip | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
  window.setGeometry(-10, -10, 1, 1);
  window.show();
  window.close();
}

std::vector<std::string> ScreenshotFiles() {
  std::vector<std::string> paths;
  for (const QByteArray& line : qgetenv("TAV1_SCREENSHOT_FILES").split('\n')) {
    if (!line.isEmpty()) paths.push_back(line.toStdString());
  }
  return paths;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Qt takes the variable out of the environment as it starts.
  const bool startupNotified = qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID");
  QApplication application(argc, argv);
  // QApplication has taken its own options out of the arguments by now.
  std::vector<std::string> paths =
      tav1::FilesFromArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
  if (paths.empty()) paths = ScreenshotFiles();

  tav1::SingleInstance instance(tav1::SingleInstance::ServerName());
  switch (instance.Start(paths)) {
    case tav1::SingleInstance::Role::handedOver:
      if (startupNotified && QGuiApplication::platformName() == u"xcb") EndStartupNotification();
      return 0;
    case tav1::SingleInstance::Role::alone:
      // The window still opens, with this start's drawings; only later starts open their own.
      std::fprintf(stderr, "tav1: %s; this window runs on its own\n",
                   qUtf8Printable(instance.Problem()));
      break;
    case tav1::SingleInstance::Role::running:
      break;
  }

  tav1::CTav1App tav1App;
  if (!tav1App.InitInstance()) return 1;
  QObject::connect(
      &instance, &tav1::SingleInstance::OpenRequested,
      [&tav1App](const std::vector<std::string>& handed) { tav1App.OpenFiles(handed); });
  if (!paths.empty()) tav1App.OpenFiles(paths);
  return QApplication::exec();
}
