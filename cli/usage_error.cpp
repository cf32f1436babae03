/*
 * Writes one complaint in up to two forms and leaves exiting to the caller.
 */
#include "cli/usage_error.h"

#include <iostream>

#include "cli/commands.h"
#include "cli/escaped_text.h"
#include "cli/json_report.h"

namespace jwwmemo {

int UsageError(const std::string& command, const std::string& message, bool json) {
  std::cerr << "jwwmemo " << command << ": " << Escaped(message) << '\n';
  if (json) {
    nlohmann::json object;
    object["ok"] = false;
    object["usage"] = true;
    // The message as given, not the Escaped form printed to stderr.
    object["error"] = message;
    PrintJson(object);
  }
  return kExitUsage;
}

}  // namespace jwwmemo
