// The drawings a command works on: its FILE arguments, where a folder stands for the
// drawings in it, and the paths of a --files-from list.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jwwmemo {

// Folders whose drawings could not be listed, by their position among the paths, with why
// ("cannot read the folder: Permission denied"). Each is that path's failure: the command
// reports it in its place and goes on with the other drawings.
using UnlistedFolders = std::map<size_t, std::string>;

struct FileArgumentOptions {
  bool recursive = false;                // descend into the subfolders of folder arguments
  std::optional<std::string> filesFrom;  // a list of paths; "-" for standard input
  bool nulSeparated = false;             // the list's paths end with NUL instead of a newline
};

struct FileArguments {
  std::vector<std::string> paths;
  UnlistedFolders unlisted;          // folders among `paths` whose listing failed
  std::optional<std::string> error;  // a list that cannot be read (a usage error)
};

// The paths of the list (when there is one) and then of the arguments, in this order. A
// folder stands for its files with the extension .jww in any letter case, in natural name
// order, then (with `recursive`) for those of its subfolders, each in natural order; folders
// named Bak hold backup copies and are never entered. Paths are kept as they were given or
// found (a folder's drawings are the folder's path, a separator, the name). A folder that
// cannot be listed (or a subfolder, with `recursive`) stays in the paths in its drawings'
// place, named in `unlisted`. List lines are UTF-8 and may end with CR LF; empty lines are
// skipped.
FileArguments ExpandFileArguments(const std::vector<std::string>& arguments,
                                  const FileArgumentOptions& options);

}  // namespace jwwmemo
