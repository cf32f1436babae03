#include "app-win32/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include "app-win32/win_text.h"

namespace tav1::win {

StartArguments ParseCommandLine(const wchar_t* commandLine) {
  StartArguments start;
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return start;
  for (int i = 1; i < count; ++i) {
    const std::wstring argument(arguments[i]);
    if (argument.empty()) continue;
    // COM adds this to the server's command line when it starts the program.
    if (lstrcmpiW(argument.c_str(), L"-Embedding") == 0 ||
        lstrcmpiW(argument.c_str(), L"/Embedding") == 0) {
      start.comStart = true;
      continue;
    }
    // Relative names are taken from the folder the program was started in.
    const DWORD size = GetFullPathNameW(argument.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length =
        size != 0 ? GetFullPathNameW(argument.c_str(), size, full.data(), nullptr) : 0;
    full.resize(length < size ? length : 0);
    start.files.push_back(ToUtf8(!full.empty() ? full : argument));
  }
  LocalFree(arguments);
  return start;
}

}  // namespace tav1::win
