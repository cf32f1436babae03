// Path text for the protocol: folders and names, the names of the files a run makes, and the
// paths a journal records relative to its own folder, so that it still reads when the share it
// lies on is reached by another path or from another machine.
#pragma once

#include <string>
#include <string_view>

namespace durable {

bool IsSeparator(char c);
bool IsAbsolute(std::string_view path);
// The folder part ("." when there is none) and the name after the last separator.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
std::string Join(const std::string& folder, std::string_view name);

// `path` relative to `folder`, both absolute and with every link resolved; `path` itself when
// no relative form reaches it (another drive).
std::string RelativeTo(const std::string& folder, const std::string& path);
// A path recorded by RelativeTo, taken from `folder` again.
std::string Resolve(const std::string& folder, const std::string& recorded);

// The name of a file a run makes for `name`: hidden, marked as this program's and the run's
// (`token`), with `ending` telling its role: ".NAME.tav1-TOKEN.ENDING". NAME is cut to 200
// bytes at a character's boundary, so that the whole stays a valid file name.
std::string MadeName(std::string_view name, std::string_view token, std::string_view ending);

}  // namespace durable
