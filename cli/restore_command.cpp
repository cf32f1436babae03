// `jwwmemo restore`: each drawing exchanged with its backup copy FOLDER/Bak/NAME, so that the
// bytes before the last rewrite come back and a second restore undoes the first.
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/progress.h"
#include "format/file_services.h"
#include "memo/restore.h"

namespace jwwmemo {

int RunRestore(const RestoreOptions& options) {
  nlohmann::json report = nlohmann::json::array();
  size_t restored = 0;
  size_t failed = 0;
  Progress progress(!options.json);
  for (size_t i = 0; i < options.files.size(); ++i) {
    const std::string& path = options.files[i];
    progress.Step(i, options.files.size(), path);
    const tav1::RestoreResult result = tav1::RestoreFromBackup(
        jww::FileServices::Native(), tav1::DrawingPath(path), options.dryRun);
    const bool ok = result.outcome == tav1::RestoreOutcome::restored;
    ok ? ++restored : ++failed;
    progress.Clear();
    if (!ok) ReportFileFailure(path, result.error.value_or("not restored"));
    if (options.json) {
      nlohmann::json object;
      PutPath(object, path);
      object["ok"] = ok;
      object["restored"] = ok && !options.dryRun;
      object["backup"] = result.backupPath.Utf8();
      object["error"] = StringOrNull(result.error);
      report.push_back(object);
    } else if (ok) {
      std::cout << path << (options.dryRun ? ": would be exchanged with " : ": exchanged with ")
                << result.backupPath.Utf8() << '\n';
    }
  }
  if (options.json) {
    PrintJson(report);
  } else {
    std::cout << options.files.size()
              << (options.files.size() == 1 ? " drawing: " : " drawings: ") << restored
              << (options.dryRun ? " would be restored, " : " restored, ") << failed
              << " failed\n";
  }
  return failed == 0 ? kExitSuccess : kExitFileFailed;
}

}  // namespace jwwmemo
