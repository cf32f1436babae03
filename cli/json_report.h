// Writing the --json reports: one JSON array on stdout, one object per FILE argument.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace jwwmemo {

// Prints `report` indented, followed by a newline.
void PrintJson(const nlohmann::json& report);

// A string, or null when there is none.
nlohmann::json StringOrNull(const std::optional<std::string>& text);

}  // namespace jwwmemo
