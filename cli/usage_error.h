// A usage error of a subcommand: the complaint on standard error and, for --json, also as a
// JSON object on standard output, so that a script reading the report sees it too.
#pragma once

#include <string>

namespace jwwmemo {

// Prints "jwwmemo COMMAND: MESSAGE" to stderr (and {"ok": false, "usage": true, "error":
// MESSAGE} to stdout when `json`) and returns kExitUsage.
int UsageError(const std::string& command, const std::string& message, bool json);

}  // namespace jwwmemo
