// tav1.exe: the window that edits the memo of many JWW drawings in one pass, on the Win32 API.
// Files named on the command line (tav1.exe FILE...) are added as the add command would add
// them once the window shows; a start without arguments shows the empty form.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app-win32/main_frame.h"
#include "app-win32/tav1_view.h"
#include "app-win32/win_text.h"
#include "platform/env.h"
#include "memo/tav1_doc.h"

namespace {

std::vector<std::string> CommandLineFiles() {
  std::vector<std::string> paths;
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return paths;
  for (int i = 1; i < count; ++i) {
    // Relative names are taken from the folder the program was started in.
    const DWORD size = GetFullPathNameW(arguments[i], 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(arguments[i], size, full.data(), nullptr);
    full.resize(length);
    paths.push_back(tav1::win::ToUtf8(length != 0 ? full : std::wstring(arguments[i])));
  }
  LocalFree(arguments);
  return paths;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPWSTR /*commandLine*/,
                    int showCommand) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  tav1::CTav1Doc doc(platform::Env::Native());
  tav1::win::CMainFrame frame(doc);
  if (!frame.Create(showCommand)) return 1;
  frame.AddStartFiles(CommandLineFiles());
  return frame.Run();
}
