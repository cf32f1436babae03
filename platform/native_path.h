// Paths are UTF-8 text inside the program on every platform; the standard library's path type
// is made from that text and read back as it only through these two, so that Windows (whose
// narrow functions would read a path in the ANSI code page) sees the same characters.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline std::filesystem::path NativePath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A file name as the system compares names within a folder: Windows ignores the letter case
// of ASCII letters (the case of others too, which is rare in drawing names), POSIX compares
// bytes.
inline std::string NameKey(std::string_view name) {
  std::string key(name);
#ifdef _WIN32
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
#endif
  return key;
}

}  // namespace platform
