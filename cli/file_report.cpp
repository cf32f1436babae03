/*
 * Joins path and message before escaping them, so neither can break the line.
 */
#include "cli/file_report.h"

#include <iostream>

#include "cli/escaped_text.h"

namespace jwwmemo {

void ReportFileFailure(const std::string& path, const std::string& message) {
  std::cerr << Escaped(path + ": " + message) << '\n';
}

}  // namespace jwwmemo
