#include "cli/json_report.h"

#include <iostream>

#include "memo/char_mapping.h"

namespace jwwmemo {

void PrintJson(const nlohmann::json& report) {
  // Memo text reaches the report through the Shift_JIS decoder and is valid UTF-8; paths come
  // from the command line and may not be, so replace rather than throw.
  std::cout << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void PutPath(nlohmann::json& object, const std::string& path) {
  object["path"] = path;
  if (tav1::IsValidUtf8(path)) return;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : path) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  object["pathHex"] = hex;
}

void PrintJsonElement(const nlohmann::json& element) {
  std::string text = element.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  // One level deeper, as inside the array.
  std::string indented = "  ";
  for (const char c : text) {
    indented += c;
    if (c == '\n') indented += "  ";
  }
  std::cout << indented;
}

nlohmann::json StringOrNull(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

}  // namespace jwwmemo
