#include "cli/repeated_files.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "platform/native_path.h"
#include "memo/execute.h"
#include "memo/memo_entry.h"
#include "memo/path_split.h"

namespace jwwmemo {
namespace {

std::filesystem::path Identity(const std::string& path) {
  std::error_code error;
  const std::filesystem::path given = platform::NativePath(path);
  std::filesystem::path resolved = std::filesystem::weakly_canonical(given, error);
  if (error) resolved = std::filesystem::absolute(given, error).lexically_normal();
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

std::optional<std::pair<size_t, size_t>> FindBackupAmongFiles(
    const std::vector<std::string>& paths) {
  // Paths with their links and ".." resolved, so that a Bak that is a link is seen through.
  std::map<std::filesystem::path, size_t> files;
  for (size_t i = 0; i < paths.size(); ++i) files.emplace(Identity(paths[i]), i);
  for (size_t i = 0; i < paths.size(); ++i) {
    tav1::MemoEntry row;
    row.path = tav1::DrawingPath(paths[i]);
    tav1::SplitPath(row);
    const std::string backup = tav1::BackupPathFor(tav1::BackupFolderFor(row.folder), row).Utf8();
    const auto found = files.find(Identity(backup));
    // The drawing's own backup path naming the drawing is refused for that file alone.
    if (found != files.end() && found->second != i) return std::make_pair(i, found->second);
  }
  return std::nullopt;
}

}  // namespace jwwmemo
