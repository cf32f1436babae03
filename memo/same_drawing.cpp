#include "memo/same_drawing.h"

#include <map>

#include "memo/execute.h"
#include "memo/path_split.h"
#include "platform/native_path.h"

namespace tav1 {
namespace {

std::pair<uint64_t, uint64_t> Key(const platform::FileId& id) { return {id.volume, id.file}; }

// Where a drawing's backup would be: the file there if there is one, else its folder and the
// name as the folder compares names. Two drawings' backups are one file when their files are
// one, or when they would have the same name in the same folder.
struct BackupPlace {
  std::optional<platform::FileId> file;
  std::optional<platform::FileId> folder;
  std::string name;
};

BackupPlace BackupPlaceOf(platform::Env& env, const DrawingPath& path) {
  MemoEntry row;
  row.path = path;
  SplitPath(row);
  const DrawingPath folder = BackupFolderFor(row.folder);
  BackupPlace place;
  place.file = FileIdOf(env, BackupPathFor(folder, row));
  place.folder = FileIdOf(env, folder);
  place.name = platform::NameKey(row.fileName.Utf8());
  return place;
}

}  // namespace

std::optional<platform::FileId> FileIdOf(platform::Env& env, const DrawingPath& path) {
  platform::Result<platform::FileInfo> info = env.Info(path.Utf8());
  if (!info) return std::nullopt;
  return info->id;
}

TableDrawings::TableDrawings(platform::Env& env, const std::vector<MemoEntry>& entries)
    : m_env(env) {
  for (const MemoEntry& row : entries) Add(row);
}

bool TableDrawings::IsNew(const MemoEntry& row) const {
  const std::optional<platform::FileId> id = FileIdOf(m_env, row.path);
  return !id || m_files.count(Key(*id)) == 0;
}

void TableDrawings::Add(const MemoEntry& row) {
  if (const std::optional<platform::FileId> id = FileIdOf(m_env, row.path)) m_files.insert(Key(*id));
}

std::optional<Clash> FindClash(platform::Env& env, const std::vector<DrawingPath>& paths,
                               bool withBackups) {
  std::map<std::pair<uint64_t, uint64_t>, size_t> positions;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::optional<platform::FileId> file = FileIdOf(env, paths[i]);
    if (!file) continue;
    const auto [earlier, isNew] = positions.emplace(Key(*file), i);
    if (!isNew) return Clash{Clash::sameDrawing, earlier->second, i};
  }
  if (!withBackups) return std::nullopt;
  // Each backup place is looked up once, so that a table of many drawings is checked in one
  // pass: by the file that is there, and by its folder and name.
  std::map<std::pair<uint64_t, uint64_t>, size_t> backupFiles;
  std::map<std::pair<std::pair<uint64_t, uint64_t>, std::string>, size_t> backupNames;
  for (size_t i = 0; i < paths.size(); ++i) {
    BackupPlace backup = BackupPlaceOf(env, paths[i]);
    // The drawing's own backup naming the drawing is that drawing's refusal alone.
    if (backup.file) {
      const auto found = positions.find(Key(*backup.file));
      if (found != positions.end() && found->second != i) {
        return Clash{Clash::backupOfAnother, i, found->second};
      }
    }
    std::optional<size_t> earlier;
    if (backup.file) {
      const auto [at, isNew] = backupFiles.emplace(Key(*backup.file), i);
      if (!isNew) earlier = at->second;
    }
    if (backup.folder) {
      const auto [at, isNew] =
          backupNames.emplace(std::pair(Key(*backup.folder), std::move(backup.name)), i);
      if (!isNew && (!earlier || at->second < *earlier)) earlier = at->second;
    }
    if (earlier) return Clash{Clash::sameBackup, *earlier, i};
  }
  return std::nullopt;
}

}  // namespace tav1
