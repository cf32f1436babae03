// Writing the --json reports: one JSON array on stdout, one object per FILE argument.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace jwwmemo {

// Prints `report` indented, followed by a newline.
void PrintJson(const nlohmann::json& report);

// Puts "path" into a report object; a path that is not valid UTF-8 is shown with its bad
// bytes replaced and, under "pathHex", given as its bytes in hexadecimal.
void PutPath(nlohmann::json& object, const std::string& path);

// Prints one element of an array that is printed as its elements come, indented as PrintJson
// indents them, without a newline after it.
void PrintJsonElement(const nlohmann::json& element);

// A string, or null when there is none.
nlohmann::json StringOrNull(const std::optional<std::string>& text);

}  // namespace jwwmemo
