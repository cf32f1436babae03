// Paths of the file table: splitting a row's path into folder and file name, the duplicate
// rule, and the natural order in which chosen files enter the table.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "memo/memo_entry.h"

namespace tav1 {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Byte offset of the last `separator` in `path`, or npos. The path is read as Shift_JIS
// when the separator is a byte that can be the second byte of a double-byte character (the
// backslash, 0x5C): such a byte inside a character is not a separator. Any other separator
// is found by a plain byte search, which is exact in Shift_JIS and in UTF-8 alike.
std::string::size_type FindLastSeparator(std::string_view path, char separator);

// Sets the row's folder (up to and including the last separator; empty when there is none)
// and fileName (the rest) from its path.
void SplitPathAt(MemoEntry& row, char separator);
// With this platform's separator; on Windows the slash separates too.
void SplitPath(MemoEntry& row);

// The separator a folder path ends with (the slash or this platform's own), else this
// platform's: paths made inside a folder keep the separator the user gave it.
char SeparatorEnding(const DrawingPath& folder);

// The file names of the table's rows, for the duplicate rule while files are added: a name
// is looked up once instead of being compared with every row, so adding thousands of files
// stays linear.
class TableFileNames {
 public:
  explicit TableFileNames(const std::vector<MemoEntry>& entries);

  // True when no row has the row's fileName (exact bytes, case-sensitive).
  bool IsNewFileName(const MemoEntry& row) const { return m_names.count(row.fileName.Utf8()) == 0; }
  // Notes a row that has just entered the table.
  void Add(const MemoEntry& row) { m_names.insert(row.fileName.Utf8()); }

 private:
  std::unordered_set<std::string> m_names;
};

// Natural order of file names: runs of ASCII digits compare by their value (図2.jww before
// 図10.jww), everything else byte by byte. Names equal in this order (a2 and a02) fall back
// to plain byte order, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace tav1
