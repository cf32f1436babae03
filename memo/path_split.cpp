#include "memo/path_split.h"

#include <algorithm>

#include "platform/text_encoding.h"

namespace tav1 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares two runs of digits by value; -1, 0 or 1.
int CompareDigitRuns(std::string_view a, std::string_view b) {
  const auto stripZeros = [](std::string_view run) {
    const auto firstNonZero = run.find_first_not_of('0');
    return firstNonZero == std::string_view::npos ? std::string_view() : run.substr(firstNonZero);
  };
  a = stripZeros(a);
  b = stripZeros(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int byDigits = a.compare(b);
  return (byDigits > 0) - (byDigits < 0);
}

}  // namespace

std::string::size_type FindLastSeparator(std::string_view path, char separator) {
  if (!platform::IsSjisTrailByte(static_cast<unsigned char>(separator))) {
    return path.rfind(separator);
  }
  std::string::size_type last = std::string::npos;
  for (std::string::size_type i = 0; i < path.size(); ++i) {
    if (platform::IsSjisLeadByte(static_cast<unsigned char>(path[i]))) {
      ++i;  // the next byte belongs to this character, whatever its value
    } else if (path[i] == separator) {
      last = i;
    }
  }
  return last;
}

namespace {

void SplitAfter(MemoEntry& row, std::string::size_type last) {
  const std::string& path = row.path.Utf8();
  const std::string::size_type folderLength = last == std::string::npos ? 0 : last + 1;
  row.folder = DrawingPath(path.substr(0, folderLength));
  row.fileName = DrawingPath(path.substr(folderLength));
}

}  // namespace

void SplitPathAt(MemoEntry& row, char separator) {
  SplitAfter(row, FindLastSeparator(row.path.Utf8(), separator));
}

void SplitPath(MemoEntry& row) {
#ifdef _WIN32
  // Paths reach the program as UTF-16 and are kept as UTF-8, where no byte of a multibyte
  // character is a separator: both separators the Windows API accepts are found by a plain
  // search, never through a code page.
  SplitAfter(row, row.path.Utf8().find_last_of("\\/"));
#else
  SplitPathAt(row, kPathSeparator);
#endif
}

char SeparatorEnding(const DrawingPath& folderPath) {
  const std::string& folder = folderPath.Utf8();
  if (!folder.empty() && (folder.back() == '/' || folder.back() == kPathSeparator)) {
    return folder.back();
  }
  return kPathSeparator;
}

TableFileNames::TableFileNames(const std::vector<MemoEntry>& entries) {
  for (const MemoEntry& entry : entries) m_names.insert(entry.fileName.Utf8());
}

bool NaturalLess(std::string_view a, std::string_view b) {
  std::string_view::size_type i = 0;
  std::string_view::size_type j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const auto runEnd = [](std::string_view text, std::string_view::size_type from) {
        while (from < text.size() && IsDigit(text[from])) ++from;
        return from;
      };
      const auto aEnd = runEnd(a, i);
      const auto bEnd = runEnd(b, j);
      const int byValue = CompareDigitRuns(a.substr(i, aEnd - i), b.substr(j, bEnd - j));
      if (byValue != 0) return byValue < 0;
      i = aEnd;
      j = bEnd;
      continue;
    }
    const auto byteA = static_cast<unsigned char>(a[i]);
    const auto byteB = static_cast<unsigned char>(b[j]);
    if (byteA != byteB) return byteA < byteB;
    ++i;
    ++j;
  }
  if ((i < a.size()) != (j < b.size())) return i >= a.size();  // the shorter rest first
  return a < b;
}

}  // namespace tav1
