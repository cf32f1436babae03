#include "app/tav1_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/main_frame.h"
#include "app/tav1_view.h"

namespace tav1 {

// The document reports failed saves through this; the form shows them in its message box.
// The document is made before the form, so the form is named once it exists.
class CTav1App::FormMessages : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override {
    if (form != nullptr) form->ShowMessage(text);
  }
  CTav1View* form = nullptr;
};

CTav1App::CTav1App(jww::FileServices& files)
    : m_files(files), m_messages(std::make_unique<FormMessages>()) {}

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

  m_doc = std::make_unique<CTav1Doc>(m_files, *m_messages);
  m_view = new CTav1View(*m_doc);
  m_messages->form = m_view;
  m_frame = std::make_unique<CMainFrame>(m_view);

  m_view->OnInitialUpdate();
  m_frame->ResizeParentToFit();
  m_frame->setWindowTitle(Caption());
  m_frame->show();
  return true;
}

}  // namespace tav1
