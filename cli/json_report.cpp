#include "cli/json_report.h"

#include <iostream>

namespace jwwmemo {

void PrintJson(const nlohmann::json& report) {
  // Memo text reaches the report through the Shift_JIS decoder and is valid UTF-8; paths come
  // from the command line and may not be, so replace rather than throw.
  std::cout << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

nlohmann::json StringOrNull(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

}  // namespace jwwmemo
