#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <utility>

#include "app/open_request.h"

namespace tav1 {
namespace {

// A connection that sends no whole request in this time is dropped.
constexpr int kRequestWaitMilliseconds = 30000;
// A lock file older than this whose process still seems to run is taken as left behind: a
// start holds the lock only while it connects or begins to listen, a moment.
constexpr int kLockStaleMilliseconds = 60000;
constexpr int kConnectWaitMilliseconds = 2000;

// Letters, digits, '.', '-' and '_' kept, anything else '_': a display's name in a file name.
QString FileNamePart(const QString& text) {
  QString part;
  for (const QChar c : text) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
    part += plain ? c : QChar(u'_');
  }
  return part;
}

}  // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerName() {
  // Qt makes sure the folder belongs to the user and is closed to others (mode 0700).
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) return QString();
  // One window per display: a start on another X server or Wayland display (a second seat, a
  // virtual X server of a script) gets a window of its own there.
  const QString platform = QGuiApplication::platformName();
  QString display;
  if (platform == u"xcb") {
    display = qEnvironmentVariable("DISPLAY");
  } else if (platform.startsWith(u"wayland")) {
    display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  }
  QString name = QStringLiteral("tav1-") + FileNamePart(platform);
  if (!display.isEmpty()) name += u'-' + FileNamePart(display);
  return folder + u'/' + name + QStringLiteral(".socket");
}

SingleInstance::Role SingleInstance::Start(const std::vector<std::string>& nativePaths) {
  if (m_serverName.isEmpty()) {
    m_problem = QStringLiteral("no runtime folder of the user ($XDG_RUNTIME_DIR)");
    return Role::alone;
  }
  QLockFile lock(m_serverName + QStringLiteral(".lock"));
  lock.setStaleLockTime(kLockStaleMilliseconds);
  if (!lock.tryLock(kLockWaitMilliseconds)) {
    m_problem = QStringLiteral("cannot take the lock %1.lock").arg(m_serverName);
    return Role::alone;
  }
  switch (TryHandOver(nativePaths)) {
    case HandOver::taken:
      return Role::handedOver;
    case HandOver::failed:
      return Role::alone;
    case HandOver::noWindow:
      break;
  }
  // No window listens: a socket file still there was left by one that ended without removing
  // it (a crash). Removed under the lock, so it cannot be the socket of a window just started.
  QLocalServer::removeServer(m_serverName);
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(m_serverName)) {
    m_problem =
        QStringLiteral("cannot listen on %1: %2").arg(m_serverName, m_server->errorString());
    delete m_server;
    m_server = nullptr;
    return Role::alone;
  }
  connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
  return Role::running;
}

SingleInstance::HandOver SingleInstance::TryHandOver(const std::vector<std::string>& nativePaths) {
  QLocalSocket socket;
  socket.connectToServer(m_serverName);
  if (!socket.waitForConnected(kConnectWaitMilliseconds)) {
    const QLocalSocket::LocalSocketError error = socket.error();
    if (error == QLocalSocket::ServerNotFoundError ||
        error == QLocalSocket::ConnectionRefusedError) {
      return HandOver::noWindow;
    }
    m_problem = QStringLiteral("cannot reach the running window: %1").arg(socket.errorString());
    return HandOver::failed;
  }
  const QDeadlineTimer deadline(kAnswerWaitMilliseconds);
  socket.write(EncodeOpenRequest(nativePaths));
  const QByteArray expected(kOpenRequestAnswer);
  QByteArray answer;
  while (answer.size() < expected.size()) {
    if (socket.bytesToWrite() > 0) {
      socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
    } else if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      break;
    }
    answer += socket.read(expected.size() - answer.size());
    if (deadline.hasExpired()) break;
  }
  if (answer != expected) {
    m_problem =
        QStringLiteral("the running window did not take the drawings (%1)")
            .arg(socket.state() == QLocalSocket::ConnectedState ? QStringLiteral("no answer")
                                                                : socket.errorString());
    return HandOver::failed;
  }
  return HandOver::taken;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    auto reader = std::make_shared<OpenRequestReader>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
      if (reader->Feed(socket->readAll()) == OpenRequestReader::State::incomplete) return;
      if (reader->Current() == OpenRequestReader::State::invalid) {
        qWarning("tav1: a request to the window was refused: %s", reader->Problem().c_str());
        socket->abort();
        return;
      }
      socket->write(kOpenRequestAnswer);
      socket->flush();
      socket->disconnectFromServer();
      // The sender is answered before the drawings are added: the adding may wait for the
      // user (a message, a running command), the sender need not.
      emit OpenRequested(reader->Paths());
    });
    QTimer::singleShot(kRequestWaitMilliseconds, socket, [socket] { socket->abort(); });
  }
}

}  // namespace tav1
