/*
 * Packs paths into one zero-separated UTF-16 text for WM_COPYDATA and unpacks it at the receiver,
 * where one failed check refuses the whole request. The absolute-path test also turns down empty
 * entries, as they have fewer than three characters. An empty list travels as no data and decodes
 * to an empty list, which is not a refusal.
 */
#include "app-win32/open_request.h"

#include <cstring>

namespace tav1::win {

std::wstring EncodeOpenRequest(const std::vector<std::wstring>& paths) {
  std::wstring data;
  for (const std::wstring& path : paths) {
    data += path;
    data += L'\0';
  }
  return data;
}

bool IsAbsolutePath(const std::wstring& path) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  const bool drive =
      path.size() >= 3 &&
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
      path[1] == L':' && separator(path[2]);
  const bool share = path.size() >= 3 && separator(path[0]) && separator(path[1]);
  return drive || share;
}

std::optional<std::vector<std::wstring>> DecodeOpenRequest(const COPYDATASTRUCT& data) {
  if (data.dwData != kOpenRequestTag) return std::nullopt;
  if (data.cbData > kOpenRequestMaxBytes || data.cbData % sizeof(wchar_t) != 0) return std::nullopt;
  if (data.cbData > 0 && data.lpData == nullptr) return std::nullopt;
  // The data need not be aligned for wchar_t: copied out first.
  std::wstring text(data.cbData / sizeof(wchar_t), L'\0');
  if (data.cbData > 0) std::memcpy(text.data(), data.lpData, data.cbData);
  if (!text.empty() && text.back() != L'\0') return std::nullopt;

  // The text ends in a zero, so each find succeeds: "C:\a" and "D:\b" take 10 units, start at 0
  // and 5, and the loop ends at 10.
  std::vector<std::wstring> paths;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(L'\0', start);
    std::wstring path = text.substr(start, end - start);
    // Relative paths would be taken from the running window's folder, not the sender's.
    if (!IsAbsolutePath(path)) return std::nullopt;
    paths.push_back(std::move(path));
    start = end + 1;
  }
  return paths;
}

}  // namespace tav1::win
