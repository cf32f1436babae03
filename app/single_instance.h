// SingleInstance: one tav1 window per user and display. The first start listens on a local
// socket in the user's private runtime folder; a later start with drawings (a desktop's "Open
// with" on more drawings, `tav1 FILE...` typed again) connects, hands them over as absolute
// paths (open_request.h) and ends, and the running window adds them as its add button adds
// chosen files. A later start without drawings only brings the running window to the front.
//
// Two starts at the same moment decide under a lock file beside the socket, so exactly one of
// them listens. A socket left behind by a window that crashed refuses connections: under the
// lock it is removed and the new start listens in its place.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QLocalServer;

namespace tav1 {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Role {
    running,     // this start is the window; later starts hand over to it
    handedOver,  // the running window took this start's drawings: this start ends
    alone,       // neither: this start runs a window on its own; Problem() says why
  };

  // How long a start waits for the running window's answer, and for the lock.
  static constexpr int kAnswerWaitMilliseconds = 10000;
  static constexpr int kLockWaitMilliseconds = 15000;

  // `serverName`: the socket's full path.
  explicit SingleInstance(QString serverName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The socket of this user's window on the display the application is on, in the user's
  // runtime folder ($XDG_RUNTIME_DIR, which only the user can enter); empty when there is no
  // such folder. Needs the QGuiApplication.
  static QString ServerName();

  // Hands `nativePaths` (absolute) to the running window when there is one, else starts
  // listening as the running window.
  Role Start(const std::vector<std::string>& nativePaths);
  const QString& Problem() const { return m_problem; }

 signals:
  // A later start handed over these drawings; none when it only asked for the window.
  void OpenRequested(const std::vector<std::string>& nativePaths);

 private:
  enum class HandOver { taken, noWindow, failed };
  HandOver TryHandOver(const std::vector<std::string>& nativePaths);
  void OnNewConnection();

  QString m_serverName;
  QLocalServer* m_server = nullptr;
  QString m_problem;
};

}  // namespace tav1
