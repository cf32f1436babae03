// The one line on stderr for a file that could not be read or written:
// "PATH: what failed at byte N", so that each failure names its file; escaped as text output
// is, so that it stays one line.
#pragma once

#include <string>

namespace jwwmemo {

void ReportFileFailure(const std::string& path, const std::string& message);

}  // namespace jwwmemo
