// CTav1App: the application. Builds the document, the bare main frame and the memo form,
// shows the window with an empty table under the caption "Tav-Ｆメモ編集", and owns all three
// for the whole run. Drawings named on the command line (command_line.h) and those that later
// starts hand over (single_instance.h) arrive through OpenFiles.
#pragma once

#include <QString>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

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

  // Drawings opened with the program (its command line, or a later start's): the window comes
  // to the front, and they are added as the add button adds chosen files (one folder, a
  // drawing already in the table skipped, refusals told) as soon as the window waits for the
  // user. While a command runs or a dialog is open they wait, and those that arrive meanwhile
  // are added together. None: the window only comes to the front.
  void OpenFiles(const std::vector<std::string>& nativePaths);
  // Whether the window is busy: a command runs, or a dialog or menu is open.
  bool Busy() const;

  CTav1Doc& Doc() const { return *m_doc; }
  CMainFrame& MainFrame() const { return *m_frame; }
  CTav1View& View() const { return *m_view; }

 private:
  void BringToFront();
  void AddWaitingFiles();

  platform::Env& m_env;
  std::unique_ptr<QTranslator> m_translator;  // removes itself from the application when deleted
  std::unique_ptr<CTav1Doc> m_doc;
  std::unique_ptr<CMainFrame> m_frame;  // owns the form
  CTav1View* m_view = nullptr;
  std::vector<std::string> m_waitingFiles;  // opened, not yet added
  QTimer m_addTimer;
};

}  // namespace tav1
