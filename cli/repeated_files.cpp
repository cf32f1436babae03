#include "cli/repeated_files.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace jwwmemo {
namespace {

std::filesystem::path Identity(const std::string& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) resolved = std::filesystem::absolute(path, error).lexically_normal();
  return resolved;
}

}  // namespace

std::optional<std::pair<size_t, size_t>> FindRepeatedFile(const std::vector<std::string>& paths) {
  std::map<std::filesystem::path, size_t> seen;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto [earlier, isNew] = seen.emplace(Identity(paths[i]), i);
    if (!isNew) return std::make_pair(earlier->second, i);
  }
  return std::nullopt;
}

}  // namespace jwwmemo
