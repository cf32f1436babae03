// The window's own messages, shared with the test driver that steers tav1.exe from outside.
#pragma once

#include <windows.h>

namespace tav1::win {

// Sent to the form: answers 1 while a command runs (its message boxes and progress window
// included), 0 when the window waits for the user. Drivers wait on it after each command.
inline constexpr UINT kMsgQueryBusy = WM_APP + 1;

// Window classes and the caption the driver looks for.
inline constexpr wchar_t kFrameClass[] = L"Tav1MainFrame";
inline constexpr wchar_t kProgressClass[] = L"Tav1Progress";
inline constexpr wchar_t kCaption[] = L"Tav-Ｆメモ編集";
inline constexpr wchar_t kMessageCaption[] = L"Tav1";

}  // namespace tav1::win
