// CTav1App: the application. Builds the document, the bare main frame and the memo form,
// shows the window with an empty table under the caption "Tav-Ｆメモ編集", and owns all three
// for the whole run. Drawings named on the command line are added by main (command_line.h).
#pragma once

#include <QString>
#include <memory>

#include "platform/env.h"
#include "memo/tav1_doc.h"

class QTranslator;

namespace tav1 {

class CMainFrame;
class CTav1View;

class CTav1App {
 public:
  // `env` must outlive the application.
  explicit CTav1App(platform::Env& env = platform::Env::Native());
  ~CTav1App();
  CTav1App(const CTav1App&) = delete;
  CTav1App& operator=(const CTav1App&) = delete;

  // Creates the document, the frame and the form, runs the form's first update and shows the
  // window. Needs a QApplication.
  bool InitInstance();

  // The main window's caption, "Tav-Ｆメモ編集".
  static QString Caption();

  // Qt's own Japanese texts (qtbase_ja from Qt's translations folder), whatever the system's
  // language: the tool speaks Japanese, so its file dialog, progress window and message boxes
  // do too. Null when the translation could not be loaded (the dialogs then speak English).
  const QTranslator* Translator() const { return m_translator.get(); }

  CTav1Doc& Doc() const { return *m_doc; }
  CMainFrame& MainFrame() const { return *m_frame; }
  CTav1View& View() const { return *m_view; }

 private:

  platform::Env& m_env;
  std::unique_ptr<QTranslator> m_translator;  // removes itself from the application when deleted
  std::unique_ptr<CTav1Doc> m_doc;
  std::unique_ptr<CMainFrame> m_frame;  // owns the form
  CTav1View* m_view = nullptr;
};

}  // namespace tav1
