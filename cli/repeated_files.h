// Finding a drawing named twice among the FILE arguments of `set`: its second rewrite would
// back up the first one's result over the original's backup copy.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jwwmemo {

// The argument positions (from 0) of the first file named twice, through whatever path,
// link or "..": nothing when every argument names another file.
std::optional<std::pair<size_t, size_t>> FindRepeatedFile(const std::vector<std::string>& paths);

// The argument positions (drawing, backup) of a FILE that is another FILE's backup copy
// (FOLDER/Bak/NAME of a FILE named FOLDER/NAME): rewriting the drawing would replace it.
std::optional<std::pair<size_t, size_t>> FindBackupAmongFiles(
    const std::vector<std::string>& paths);

}  // namespace jwwmemo
