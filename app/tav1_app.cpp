#include "app/tav1_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/main_frame.h"
#include "app/tav1_view.h"

namespace tav1 {

CTav1App::CTav1App(platform::Env& env) : m_env(env) {}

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

}  // namespace tav1
