// The names of this program's temporary files, the same on every system: ".NAME.tav1-PID."
// then six characters (and the system's own ending), beside the file NAME they are to become,
// PID the process writing them. Hidden, and recognisable by a later run as this program's own
// leftovers (FileServices::RemoveLeftovers).
#pragma once

#include <cstdint>
#include <string_view>

namespace jww {

inline constexpr std::string_view kTempMark = ".tav1-";

// The process that wrote a temporary file of this program named `name`, whose names end in
// `ending` ("" where the six characters end them); 0 when the name is not of that form.
inline uint64_t WriterOfTempName(std::string_view name, std::string_view ending) {
  if (name.size() < 2 + ending.size() || name.front() != '.' ||
      name.substr(name.size() - ending.size()) != ending) {
    return 0;
  }
  name.remove_suffix(ending.size());
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos) return 0;
  const std::string_view rest = name.substr(mark + kTempMark.size());
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6) return 0;
  uint64_t writer = 0;
  for (const char c : rest.substr(0, dot)) {
    if (c < '0' || c > '9' || writer > 100000000) return 0;
    writer = writer * 10 + static_cast<uint64_t>(c - '0');
  }
  return writer;
}

}  // namespace jww
