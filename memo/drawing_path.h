// DrawingPath: the path of a drawing, of its folder or its file name, as the memo layer keeps
// it: the native path in UTF-8 (on Windows too, where the platform layer widens it for the
// system). Its own type keeps it apart from memo text (SjisText) and from messages: a path
// becomes a plain string only through Utf8(), at the platform layer or in a message, and a
// string becomes a path only by naming DrawingPath.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace tav1 {

class DrawingPath {
 public:
  DrawingPath() = default;
  explicit DrawingPath(std::string utf8) noexcept : m_utf8(std::move(utf8)) {}

  const std::string& Utf8() const& noexcept { return m_utf8; }
  std::string Utf8() && noexcept { return std::move(m_utf8); }
  bool empty() const noexcept { return m_utf8.empty(); }

  // Byte order, as the table's lookups of paths need; not the order files are shown in.
  bool operator==(const DrawingPath&) const = default;
  std::strong_ordering operator<=>(const DrawingPath&) const = default;

 private:
  std::string m_utf8;
};

}  // namespace tav1

template <>
struct std::hash<tav1::DrawingPath> {
  size_t operator()(const tav1::DrawingPath& path) const noexcept {
    return std::hash<std::string>()(path.Utf8());
  }
};
