#include "app/tav1_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/main_frame.h"
#include "app/tav1_view.h"

namespace tav1 {

namespace {

// How often drawings that wait for a busy window try again.
constexpr int kBusyRetryMilliseconds = 100;

}  // namespace

CTav1App::CTav1App(platform::Env& env) : m_env(env) {
  m_addTimer.setSingleShot(true);
  QObject::connect(&m_addTimer, &QTimer::timeout, [this] { AddWaitingFiles(); });
}

CTav1App::~CTav1App() = default;

QString CTav1App::Caption() { return QStringLiteral("Tav-Ｆメモ編集"); }

bool CTav1App::InitInstance() {
  QCoreApplication::setApplicationName(QStringLiteral("Tav1"));
  QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
  QGuiApplication::setDesktopFileName(QStringLiteral(TAV1_APP_ID));
  QIcon icon;
  for (const int size : {16, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/icons/tav1-%1.png").arg(size), QSize(size, size));
  }
  QGuiApplication::setWindowIcon(icon);
  if (!m_translator) {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get())) {
      m_translator = std::move(translator);
    }
  }

  m_doc = std::make_unique<CTav1Doc>(m_env);
  m_view = new CTav1View(*m_doc);
  m_frame = std::make_unique<CMainFrame>(m_view);

  m_view->OnInitialUpdate();
  m_frame->ResizeParentToFit();
  m_frame->setWindowTitle(Caption());
  m_frame->show();
  return true;
}

void CTav1App::OpenFiles(const std::vector<std::string>& nativePaths) {
  if (!m_frame) return;
  BringToFront();
  m_waitingFiles.insert(m_waitingFiles.end(), nativePaths.begin(), nativePaths.end());
  // From the event loop, never inside the caller: the window is shown first (a refusal's
  // message box needs it as its owner), and a request that arrives while a command waits in
  // its progress window or a message is not run inside that command.
  if (!m_waitingFiles.empty() && !m_addTimer.isActive()) m_addTimer.start(0);
}

bool CTav1App::Busy() const {
  // A command takes events only while its progress window exists (it is made at the
  // command's first file) or while it shows a dialog: these are exactly the moments at which
  // a request can come in during a command.
  return QApplication::activeModalWidget() != nullptr ||
         QApplication::activePopupWidget() != nullptr ||
         (m_view != nullptr && m_view->ProgressDialog() != nullptr);
}

void CTav1App::BringToFront() {
  m_frame->setWindowState(m_frame->windowState() & ~Qt::WindowMinimized);
  m_frame->show();
  m_frame->raise();
  m_frame->activateWindow();
  // A dialog that is open stays in front of the window and keeps the keyboard.
  if (QWidget* dialog = QApplication::activeModalWidget()) {
    dialog->raise();
    dialog->activateWindow();
  }
}

void CTav1App::AddWaitingFiles() {
  if (m_waitingFiles.empty()) return;
  if (Busy()) {
    m_addTimer.start(kBusyRetryMilliseconds);
    return;
  }
  std::vector<std::string> paths;
  paths.swap(m_waitingFiles);
  m_view->AddDroppedPaths(std::move(paths));
}

}  // namespace tav1
