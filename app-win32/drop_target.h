// How Explorer hands tav1.exe every drawing of a selection at once. The installer names the
// class kOpenDropTargetClsid as the drop target of the "open" verb of .jww drawings, served by
// tav1.exe. For "Open with" tav1 or Enter on any number of selected drawings, Explorer starts
// "tav1.exe -Embedding", makes the drop target through COM and drops the whole selection on
// it; that start then goes on as "tav1.exe FILE..." with the dropped drawings (handed to the
// running window, or opening one).
#pragma once

#include <windows.h>

#include <ole2.h>

#include <string>
#include <vector>

namespace tav1::win {

// {140E2F9D-B5D2-40E0-A9D2-99597C55428A}
inline constexpr CLSID kOpenDropTargetClsid = {
    0x140e2f9d, 0xb5d2, 0x40e0, {0xa9, 0xd2, 0x99, 0x59, 0x7c, 0x55, 0x42, 0x8a}};

// How long a start by COM waits for the drop.
inline constexpr DWORD kDropWaitMilliseconds = 30000;

// Serves the drop target once: registers its class for this process, runs the messages that
// bring COM's calls until a drop arrives or `waitMilliseconds` pass, and returns the dropped
// files' paths (UTF-8) in the order given; none when nothing was dropped. COM stays
// initialised for the rest of the process.
std::vector<std::string> ReceiveDroppedFiles(DWORD waitMilliseconds = kDropWaitMilliseconds);

// The file paths (UTF-16) of a data object's CF_HDROP, in its order; none when it has none.
std::vector<std::wstring> DroppedPaths(IDataObject& data);

}  // namespace tav1::win
