// The XML parts of a workbook read as a stream of elements and text (expat), so that a sheet
// of any size is read without holding its XML. Names come without their namespace prefix
// ("x:c" is "c"): the parts are told apart by their relationships, not by prefixes. A
// document type declaration is refused (a workbook has none; it could define entities that
// expand into gigabytes), and so is nesting deeper than any workbook has.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "workbook/zip_archive.h"

namespace workbook {

struct XmlAttribute {
  std::string_view name;  // without its prefix
  std::string_view value;
};

// What a part's reader does with each element. A returned text stops the parse with that
// reason.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual std::optional<std::string> Start(std::string_view name,
                                           std::span<const XmlAttribute> attributes) = 0;
  virtual std::optional<std::string> End(std::string_view name) = 0;
  // Character data, in pieces as they come (one text may arrive in several).
  virtual void Text(std::string_view text) = 0;
};

// The value of the attribute `name`, or nothing.
std::optional<std::string_view> FindAttribute(std::span<const XmlAttribute> attributes,
                                              std::string_view name);

// Parses the member `name` of the archive into `handler` as it is inflated, under the
// archive's budget. Returns why it could not be read, or nothing.
std::optional<std::string> ParseXmlPart(ZipArchive& archive, const std::string& name,
                                        uint64_t& budget, XmlHandler& handler);

// The same for XML already in memory (for tests and small parts).
std::optional<std::string> ParseXml(std::string_view xml, const std::string& name,
                                    XmlHandler& handler);

}  // namespace workbook
