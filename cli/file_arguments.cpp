/*
 * Turns the command line into one flat, ordered list of paths. Paths read from the list go ahead
 * of the arguments, and each one that is a folder is replaced by the drawings found in it, while
 * anything else passes through unchecked. One set of visited folders serves the whole run, so a
 * folder reached twice adds its drawings once. An unreadable list ends the expansion with an
 * error, but an unreadable folder only takes a place among the paths.
 */
#include "cli/file_arguments.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/env.h"
#include "platform/native_path.h"
#include "memo/memo_table.h"
#include "memo/path_split.h"

namespace jwwmemo {
namespace {

namespace fs = std::filesystem;

bool IsDrawingName(const std::string& name) {
  // Without this check the subtraction below would wrap around and substr would throw for a short
  // name.
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension == ".jww";
}

bool IsBackupFolderName(const std::string& name) {
  return name.size() == 3 && (name[0] == 'B' || name[0] == 'b') &&
         (name[1] == 'A' || name[1] == 'a') && (name[2] == 'K' || name[2] == 'k');
}

// A drawing's path inside a folder, with the separator the folder's path already uses (on
// Windows the slash or the backslash), else this platform's.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == tav1::kPathSeparator)) {
    return folder + name;
  }
  // Copies the last separator in use, so on Windows C:/a joined with x.jww gives C:/a/x.jww.
  const std::string::size_type last = folder.find_last_of(std::string("/") + tav1::kPathSeparator);
  return folder + (last == std::string::npos ? tav1::kPathSeparator : folder[last]) + name;
}

// The folders already listed, by what they are: a link back into a folder (".", "..", a
// loop), or a second path to one, lists it once.
using Visited = std::set<std::pair<uint64_t, uint64_t>>;

// Adds the drawings of `folder`, then (with `recursive`) those of its subfolders. A folder
// that cannot be listed takes its drawings' place as a failure of its own.
void AddFolder(const std::string& folder, bool recursive, FileArguments& result, Visited& visited) {
  // When the folder's identity cannot be had, the listing is still tried, and its own error is
  // what gets reported.
  if (platform::Result<platform::FileInfo> info = platform::Env::Native().Info(folder)) {
    if (!visited.emplace(info->id.volume, info->id.file).second) return;
  }
  std::vector<std::string> drawings;
  std::vector<std::string> subfolders;
  std::error_code error;
  // The error_code forms keep a failed open or step from throwing; the loop ends and the check
  // below it sees the error.
  for (fs::directory_iterator it(platform::NativePath(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = platform::Utf8Path(it->path().filename());
    std::error_code typeError;
    if (it->is_directory(typeError)) {
      if (recursive && !IsBackupFolderName(name)) subfolders.push_back(name);
    } else if (IsDrawingName(name) && it->is_regular_file(typeError)) {
      drawings.push_back(name);
    }
  }
  if (error) {
    // The key is taken before the push, so it is the index the folder is about to get: with 3
    // paths so far, both are 3. Drawings found before the error are dropped.
    result.unlisted.emplace(result.paths.size(), "cannot read the folder: " + error.message());
    result.paths.push_back(folder);
    return;
  }
  const auto natural = [](const std::string& a, const std::string& b) {
    return tav1::NaturalLess(a, b);
  };
  std::sort(drawings.begin(), drawings.end(), natural);
  std::sort(subfolders.begin(), subfolders.end(), natural);
  for (const std::string& name : drawings) result.paths.push_back(Join(folder, name));
  for (const std::string& name : subfolders) AddFolder(Join(folder, name), recursive, result, visited);
}

std::optional<std::string> ReadList(const std::string& list, bool nulSeparated,
                                    std::vector<std::string>& paths) {
  std::string text;
  if (list == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    // Binary keeps the bytes as they are on every platform; the CR of a CR LF is removed below.
    std::ifstream file(platform::NativePath(list), std::ios::binary);
    if (!file) return list + ": cannot read the list of files";
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
  }
  // A byte-order mark left in place would become part of the first path.
  if (text.compare(0, tav1::kUtf8Bom.size(), tav1::kUtf8Bom) == 0) {
    text.erase(0, tav1::kUtf8Bom.size());
  }
  const char separator = nulSeparated ? '\0' : '\n';
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string path = text.substr(start, end - start);
    if (!nulSeparated && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    // Steps past the separator; after a last line without one, start exceeds the size and the loop
    // ends.
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

FileArguments ExpandFileArguments(const std::vector<std::string>& arguments,
                                  const FileArgumentOptions& options) {
  FileArguments result;
  std::vector<std::string> given;
  if (options.filesFrom) {
    if (auto failure = ReadList(*options.filesFrom, options.nulSeparated, given)) {
      result.error = std::move(failure);
      return result;
    }
  }
  given.insert(given.end(), arguments.begin(), arguments.end());
  Visited visited;
  for (const std::string& path : given) {
    std::error_code error;
    // A missing or inaccessible path also gives false here, so the error is not looked at.
    if (fs::is_directory(platform::NativePath(path), error)) {
      AddFolder(path, options.recursive, result, visited);
    } else {
      result.paths.push_back(path);  // a file, or a path whose failure the command reports
    }
  }
  return result;
}

}  // namespace jwwmemo
