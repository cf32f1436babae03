// `jwwmemo restore`: each drawing exchanged with its backup copy FOLDER/Bak/NAME, so that the
// bytes before the last rewrite come back and a second restore undoes the first. A drawing
// that has no backup was never rewritten: it is skipped, which is no failure.
#include <iostream>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/escaped_text.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/progress.h"
#include "cli/repeated_files.h"
#include "cli/run_options.h"
#include "cli/usage_error.h"
#include "memo/restore.h"
#include "platform/env.h"
#include "platform/interrupt_scope.h"

namespace jwwmemo {
namespace {

// What became of one FILE.
struct RestoreReport {
  bool restored = false;  // exchanged (or, in a dry run, would be)
  bool skipped = false;   // no backup: nothing to restore, nothing touched
  std::string backup;
  std::optional<std::string> error;  // why it failed
};

RestoreReport RestoreOne(durable::Run& run, const RestoreOptions& options, size_t i) {
  RestoreReport report;
  const std::string& path = options.files[i];
  if (const auto unlisted = options.unlisted.find(i); unlisted != options.unlisted.end()) {
    report.error = unlisted->second;
    return report;
  }
  const tav1::RestoreResult result =
      tav1::RestoreFromBackup(run, tav1::DrawingPath(path), options.dryRun);
  report.backup = result.backupPath.Utf8();
  switch (result.outcome) {
    case tav1::RestoreOutcome::restored:
      report.restored = true;
      break;
    case tav1::RestoreOutcome::noBackup:
      report.skipped = true;
      break;
    case tav1::RestoreOutcome::failed:
    case tav1::RestoreOutcome::unfinished:
      report.error = result.error.value_or("not restored");
      break;
  }
  return report;
}

void PrintText(const std::string& path, const RestoreReport& report, bool dryRun) {
  if (report.error) return;  // told on stderr
  std::cout << Escaped(path);
  if (report.skipped) {
    std::cout << ": skipped (no backup)\n";
  } else {
    std::cout << (dryRun ? ": would be exchanged with " : ": exchanged with ")
              << Escaped(report.backup) << '\n';
  }
}

nlohmann::json ToJson(const std::string& path, const RestoreReport& report, bool dryRun) {
  nlohmann::json object;
  PutPath(object, path);
  object["ok"] = !report.error.has_value();
  object["restored"] = report.restored && !dryRun;
  object["skipped"] = report.skipped;
  object["backup"] =
      report.backup.empty() ? nlohmann::json(nullptr) : nlohmann::json(report.backup);
  object["error"] = StringOrNull(report.error);
  return object;
}

}  // namespace

int RunRestore(const RestoreOptions& options) {
  // A drawing named twice would be exchanged and exchanged back.
  if (const std::optional<tav1::Clash> clash = FindClash(options.files, false)) {
    return UsageError("restore",
                      options.files[clash->second] + " names the same file as " +
                          options.files[clash->first] +
                          "; give each file once; no file was touched",
                      options.json);
  }
  nlohmann::json json = nlohmann::json::array();
  size_t restored = 0;
  size_t skipped = 0;
  size_t failed = 0;
  size_t handled = 0;
  Progress progress(!options.json, options.dryRun ? "checking" : "restoring");
  const platform::InterruptScope interrupts;
  // One run for every drawing: each folder locked once, its earlier runs recovered first.
  durable::Run run(platform::Env::Native(), RunOptionsFor(options.wait));
  for (size_t i = 0; i < options.files.size(); ++i) {
    if (platform::Env::Native().Interrupted()) break;
    const std::string& path = options.files[i];
    progress.Step(i, options.files.size(), path);
    const RestoreReport report = RestoreOne(run, options, i);
    ++handled;
    if (report.error) {
      ++failed;
    } else if (report.skipped) {
      ++skipped;
    } else {
      ++restored;
    }
    progress.Clear();
    if (report.error) ReportFileFailure(path, *report.error);
    if (options.json) {
      json.push_back(ToJson(path, report, options.dryRun));
    } else {
      PrintText(path, report, options.dryRun);
    }
  }
  if (interrupts.Signal() != 0) {
    if (options.json) PrintJson(json);
    std::cerr << "jwwmemo: interrupted; " << handled << " of " << options.files.size()
              << " drawings were handled as reported above, the others were left as they were\n";
    return kExitInterruptedBase + interrupts.Signal();
  }
  if (options.json) {
    PrintJson(json);
  } else {
    std::cout << options.files.size() << (options.files.size() == 1 ? " drawing: " : " drawings: ")
              << restored << (options.dryRun ? " would be restored, " : " restored, ") << skipped
              << " skipped (no backup), " << failed << " failed\n";
  }
  return failed == 0 ? kExitSuccess : kExitFileFailed;
}

}  // namespace jwwmemo
