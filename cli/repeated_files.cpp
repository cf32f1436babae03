/*
 * Converts the paths in their given order, so the clash's indexes fit the caller's `paths`.
 */
#include "cli/repeated_files.h"

#include "platform/env.h"

namespace jwwmemo {

std::optional<tav1::Clash> FindClash(const std::vector<std::string>& paths, bool withBackups) {
  std::vector<tav1::DrawingPath> drawings(paths.begin(), paths.end());
  return tav1::FindClash(platform::Env::Native(), drawings, withBackups);
}

}  // namespace jwwmemo
