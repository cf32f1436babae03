#include "cli/file_report.h"

#include <iostream>

namespace jwwmemo {

void ReportFileFailure(const std::string& path, const std::string& message) {
  std::cerr << path << ": " << message << '\n';
}

}  // namespace jwwmemo
