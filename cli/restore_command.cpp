// `jwwmemo restore`: each drawing exchanged with its backup copy FOLDER/Bak/NAME, so that the
// bytes before the last rewrite come back and a second restore undoes the first.
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/progress.h"
#include "platform/env.h"
#include "platform/interrupt_scope.h"
#include "cli/repeated_files.h"
#include "cli/run_options.h"
#include "cli/usage_error.h"
#include "memo/restore.h"

namespace jwwmemo {

int RunRestore(const RestoreOptions& options) {
  // A drawing named twice would be exchanged and exchanged back.
  if (const std::optional<tav1::Clash> clash = FindClash(options.files, false)) {
    return UsageError("restore",
                      options.files[clash->second] + " names the same file as " +
                          options.files[clash->first] + "; give each file once; no file was touched",
                      options.json);
  }
  nlohmann::json report = nlohmann::json::array();
  size_t restored = 0;
  size_t failed = 0;
  size_t handled = 0;
  Progress progress(!options.json);
  const platform::InterruptScope interrupts;
  // One run for every drawing: each folder locked once, its earlier runs recovered first.
  durable::Run run(platform::Env::Native(), RunOptionsFor(options.wait));
  for (size_t i = 0; i < options.files.size(); ++i) {
    if (platform::Env::Native().Interrupted()) break;
    const std::string& path = options.files[i];
    progress.Step(i, options.files.size(), path);
    const tav1::RestoreResult result =
        tav1::RestoreFromBackup(run, tav1::DrawingPath(path), options.dryRun);
    const bool ok = result.outcome == tav1::RestoreOutcome::restored;
    ++handled;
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
  if (interrupts.Signal() != 0) {
    if (options.json) PrintJson(report);
    std::cerr << "jwwmemo: interrupted; " << handled << " of " << options.files.size()
              << " drawings were handled as reported above, the others were left as they were\n";
    return kExitInterruptedBase + interrupts.Signal();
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
