// CMainFrame: the bare main window. Titled "Tav-Ｆメモ編集", sized so that its client area is
// the form; caption, system menu, sizing border and minimize box, but no maximize box, no
// menu bar, no toolbar and no status bar. It holds the form, takes dropped files and those that
// a later start hands over (single_instance.h), applies the accelerator keys (each of them
// does nothing, so the edit fields never see them) and closes at once, without a question.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "memo/tav1_doc.h"

namespace tav1::win {

class CTav1View;

class CMainFrame {
 public:
  explicit CMainFrame(CTav1Doc& doc);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Creates the frame and the form, and shows them; false when one cannot be created.
  bool Create(int showCommand);
  // Adds paths as the add command would, once the window shows (the command line's files).
  void AddStartFiles(std::vector<std::string> nativePaths);
  // Drawings a later start handed over: the window comes to the front, and they are added as
  // the add command adds chosen files once no command runs and no menu is open; those that
  // arrive meanwhile wait and are added together. None: the window only comes to the front.
  void OpenFiles(std::vector<std::string> nativePaths);
  // Runs the message loop until the window closes; returns the exit code.
  int Run();

  HWND Window() const { return m_window; }
  CTav1View& View() const { return *m_view; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void ResizeParentToFit();
  void LayOutForm();
  void ScrollForm(int bar, int code);
  void OnDropFiles(HDROP drop);
  LRESULT OnCopyData(const COPYDATASTRUCT& data);
  void AddWaitingFiles();

  CTav1Doc& m_doc;
  HWND m_window = nullptr;
  HACCEL m_accelerators = nullptr;
  HWND m_lastFocus = nullptr;  // the form's control that had the focus when the window went
  std::unique_ptr<CTav1View> m_view;
  std::vector<std::string> m_waitingFiles;  // handed over, not yet added
};

}  // namespace tav1::win
