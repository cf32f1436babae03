// "Is this the same drawing?", answered one way for every writer and the window: by what the
// file system says the file is (device and inode; volume serial and file index on Windows),
// never by the spelling of its path. Letter case where the system ignores it, "./" and "..",
// links, hard links and a Bak that leads elsewhere all come to the file they name.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "memo/drawing_path.h"
#include "memo/memo_entry.h"
#include "platform/env.h"

namespace tav1 {

// The file a path names (links followed); nothing when it names none.
std::optional<platform::FileId> FileIdOf(platform::Env& env, const DrawingPath& path);

// The drawings of the table, by the files they are: adding skips a file already in it,
// whatever name it comes by.
class TableDrawings {
 public:
  TableDrawings(platform::Env& env, const std::vector<MemoEntry>& entries);
  // False when the file at the row's path is in the table already; true also when it cannot
  // be told (nothing there: the load tells why).
  bool IsNew(const MemoEntry& row) const;
  // Notes a row that has just entered the table.
  void Add(const MemoEntry& row);

 private:
  platform::Env& m_env;
  std::set<std::pair<uint64_t, uint64_t>> m_files;
};

// Two drawings of one run that may not be written together, by their positions in the run.
struct Clash {
  enum Kind {
    sameDrawing,      // `second` names the file `first` names
    backupOfAnother,  // `second` is the file that `first`'s backup would replace
    sameBackup,       // their backups would be one file (two folders whose Bak is one)
  };
  Kind kind = sameDrawing;
  size_t first = 0;
  size_t second = 0;
};

// The first clash among the drawings at `paths`, each to be backed up into its folder's Bak
// when `withBackups`: rewriting both would lose a pre-run version. Nothing when there is none.
std::optional<Clash> FindClash(platform::Env& env, const std::vector<DrawingPath>& paths,
                               bool withBackups);

}  // namespace tav1
