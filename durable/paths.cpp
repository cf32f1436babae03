/*
 * Takes paths apart and puts them together as text alone, without asking the file system, so links
 * and ".." are not resolved here. RelativeTo and Resolve are a pair: the first climbs from a
 * folder to the part it shares with a path, the second joins the result to the folder again.
 */
#include "durable/paths.h"

#include <vector>

namespace durable {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

constexpr size_t kMaxNameBytes = 200;

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    // The pass at the end of the text closes the last component; empty ones are dropped, so
    // "/a//b/" gives "a" and "b".
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The root of an absolute path: "/" or a drive ("C:") or a share ("\\server\share").
std::string_view RootOf(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // In "\\server\share\x" the first pass steps over the separator after "server", the second
    // stops before the one after "share". With no share, the position may pass the end, which
    // substr cuts back.
    size_t at = 2;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsSeparator(path[at])) ++at;
      if (part == 0) ++at;
    }
    return path.substr(0, at);
  }
#endif
  return path.substr(0, IsSeparator(path.empty() ? '\0' : path[0]) ? 1 : 0);
}

}  // namespace

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

bool IsAbsolute(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;
#endif
  return !path.empty() && IsSeparator(path[0]);
}

std::string FolderOf(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  if (end == 0) return ".";
  // The whole run of separators goes: "/a//b" gives "/a".
  size_t folderEnd = end - 1;
  while (folderEnd > 0 && IsSeparator(path[folderEnd - 1])) --folderEnd;
  if (folderEnd == 0) return path.substr(0, 1);
#ifdef _WIN32
  // The separator stays after a drive, since "C:" alone means the current folder on it.
  if (folderEnd == 2 && path[1] == ':') return path.substr(0, 3);
#endif
  return path.substr(0, folderEnd);
}

std::string NameOf(const std::string& path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start);
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder == ".") return std::string(name);
  if (IsSeparator(folder.back())) return folder + std::string(name);
  return folder + kSeparator + std::string(name);
}

std::string RelativeTo(const std::string& folder, const std::string& path) {
  // Roots are compared byte for byte, so "C:" and "c:" count as different and the path stays
  // absolute.
  if (RootOf(folder) != RootOf(path)) return path;
  const std::string_view folderText(folder);
  const std::string_view pathText(path);
  const std::vector<std::string_view> from = Components(folderText.substr(RootOf(folder).size()));
  const std::vector<std::string_view> to = Components(pathText.substr(RootOf(path).size()));
  // From "/s/bak" to "/s/a" one component is shared: one step up, then "a", gives "../a".
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string relative;
  for (size_t k = common; k < from.size(); ++k) relative = Join(relative, "..");
  for (size_t k = common; k < to.size(); ++k) relative = Join(relative, to[k]);
  return relative.empty() ? std::string(".") : relative;
}

std::string Resolve(const std::string& folder, const std::string& recorded) {
  if (IsAbsolute(recorded)) return recorded;
  return Join(folder, recorded);
}

std::string MadeName(std::string_view name, std::string_view token, std::string_view ending) {
  // A shorter name is kept whole. In a longer one, a two-byte character starting at byte 199 moves
  // the cut from 200 to 199.
  size_t cut = std::min(name.size(), kMaxNameBytes);
  // Not inside a UTF-8 character: back to the byte that begins one.
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  std::string made = ".";
  made += name.substr(0, cut);
  made += ".tav1-";
  made += token;
  made += '.';
  made += ending;
  return made;
}

}  // namespace durable
