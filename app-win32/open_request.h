// The message by which a second start of tav1.exe hands its drawings to the window that runs
// already (single_instance.h): WM_COPYDATA sent to the running window's frame, tagged
// kOpenRequestTag, holding the drawings' absolute paths in UTF-16, each followed by a zero.
// No path: the start only asks for the window to come to the front.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tav1::win {

inline constexpr ULONG_PTR kOpenRequestTag = 0x54415631;  // "TAV1"
// Far more than a command line holds (32767 characters).
inline constexpr size_t kOpenRequestMaxBytes = size_t{1} << 20;

// The request's data: every path followed by a zero.
std::wstring EncodeOpenRequest(const std::vector<std::wstring>& paths);

// The paths of a request, in the order sent, or nothing when the data is no request of ours
// (another tag, a size that is no whole number of UTF-16 units, a last path without its zero,
// an empty or relative path, more than kOpenRequestMaxBytes).
std::optional<std::vector<std::wstring>> DecodeOpenRequest(const COPYDATASTRUCT& data);

// Whether `path` names a place without the current folder or drive: "C:\..." or "\\server\...".
bool IsAbsolutePath(const std::wstring& path);

}  // namespace tav1::win
