// The names of this program's temporary files, the same on every system: ".NAME.tav1-PID."
// then six characters (and the system's own ending), beside the file NAME they are to become,
// PID the process writing them. Hidden, and recognisable by a later run as this program's own
// leftovers (FileServices::RemoveLeftovers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jww {

inline constexpr std::string_view kTempMark = ".tav1-";
// NAME is cut to this many bytes: room for the rest of the name (names end at 255).
inline constexpr size_t kMaxTempBaseName = 200;
// The ending of a drawing's own file kept as its backup, under a temporary name in the
// backup folder until the drawing's new file has taken the drawing's name: ".NAME.tav1-PID.
// XXXXXX.kept". Made only for a NAME shorter than kMaxTempBaseName, so that a later run can
// give it the name NAME.
inline constexpr std::string_view kKeptEnding = ".kept";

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

// NAME of a kept file's name (see kKeptEnding); empty when the name is not of that form.
inline std::string_view OriginalNameOfKept(std::string_view name) {
  if (WriterOfTempName(name, kKeptEnding) == 0) return {};
  name.remove_suffix(kKeptEnding.size());
  const size_t mark = name.rfind(kTempMark);
  const std::string_view original = name.substr(1, mark - 1);
  if (original.size() >= kMaxTempBaseName) return {};
  return original;
}

}  // namespace jww
