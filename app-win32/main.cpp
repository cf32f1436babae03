// tav1.exe: the window that edits the memo of many JWW drawings in one pass, on the Win32 API.
// Files named on the command line (tav1.exe FILE...) are added as the add command would add
// them once the window shows; a start without arguments shows the empty form. One window
// serves the user in a session: while it runs, a further start hands its drawings to it and
// ends (single_instance.h), so that "Open with" or Enter on several drawings fills one table.
// Explorer hands over a selection through the drop target of the "open" verb (drop_target.h):
// it starts "tav1.exe -Embedding" and drops the drawings on it, and that start goes on as if
// they had been named on its command line.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "app-win32/command_line.h"
#include "app-win32/drop_target.h"
#include "app-win32/main_frame.h"
#include "app-win32/single_instance.h"
#include "platform/env.h"
#include "memo/tav1_doc.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPWSTR /*commandLine*/,
                    int showCommand) {
  const tav1::win::StartArguments start = tav1::win::ParseCommandLine(GetCommandLineW());
  std::vector<std::string> files = start.files;
  if (start.comStart) {
    files = tav1::win::ReceiveDroppedFiles();
    if (files.empty()) return 0;  // nothing was dropped: no window was asked for
  }
  tav1::win::SingleInstance instance;
  // Alone: the window still opens, with this start's drawings; only the hand-over is lost.
  if (instance.Start(files) == tav1::win::SingleInstance::Role::handedOver) return 0;

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  tav1::CTav1Doc doc(platform::Env::Native());
  tav1::win::CMainFrame frame(doc);
  if (!frame.Create(showCommand)) return 1;
  instance.Publish(frame.Window());
  frame.AddStartFiles(files);
  const int code = frame.Run();
  instance.Publish(nullptr);
  return code;
}
