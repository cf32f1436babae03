// Drawings that one run may not write together, found by what the files are (memo/same_drawing.h):
// a drawing named twice (its second rewrite would back up the first one's result over the
// original's backup), a drawing that is another's backup, two drawings whose backups would be
// one file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "memo/same_drawing.h"

namespace jwwmemo {

std::optional<tav1::Clash> FindClash(const std::vector<std::string>& paths, bool withBackups);

}  // namespace jwwmemo
