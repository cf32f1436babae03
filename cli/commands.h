// The subcommands of jwwmemo, each run over the FILE arguments in order, and the exit
// codes they share. main.cpp parses the arguments into these options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/file_arguments.h"
#include "memo/running_numbers.h"

namespace jwwmemo {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileFailed = 1;  // some file could not be read, reproduced or written
inline constexpr int kExitUsage = 2;       // bad arguments; no file was touched
// An interrupted `set` exits with 128 + the signal's number (130 for SIGINT), as a shell
// reports a program that a signal ended.
inline constexpr int kExitInterruptedBase = 128;

struct ShowOptions {
  std::vector<std::string> files;
  UnlistedFolders unlisted;  // folders among `files` whose drawings could not be listed
  bool json = false;
  bool csv = false;          // path,line1,line2 for a spreadsheet
  bool csvShiftJis = false;  // the CSV in Shift_JIS instead of UTF-8 with a byte-order mark
  std::optional<std::string> xlsx;  // the same table written into this Excel workbook
};

struct CheckOptions {
  std::vector<std::string> files;
  UnlistedFolders unlisted;  // folders among `files` whose drawings could not be listed
  bool json = false;
};

struct SetOptions {
  std::vector<std::string> files;
  UnlistedFolders unlisted;          // folders among `files` whose drawings could not be listed
  std::optional<std::string> line1;  // UTF-8, as given on the command line
  std::optional<std::string> line2;
  std::optional<tav1::NumberingRule> start;  // --start, its width and --per-folder
  bool backup = true;
  bool dryRun = false;
  bool json = false;
  bool keepMtime = false;
  bool wait = true;  // false: --no-wait
};

struct ApplyOptions {
  std::string table;  // CSV or JSON file; "-" for standard input
  bool acceptReformatted = false;  // write values that look like a spreadsheet's reformatting
  bool backup = true;
  bool dryRun = false;
  bool json = false;
  bool keepMtime = false;
  bool wait = true;
};

struct RestoreOptions {
  std::vector<std::string> files;
  UnlistedFolders unlisted;  // folders among `files` whose drawings could not be listed
  bool dryRun = false;
  bool json = false;
  bool wait = true;
};

int RunShow(const ShowOptions& options);
int RunCheck(const CheckOptions& options);
int RunSet(const SetOptions& options);
int RunApply(const ApplyOptions& options);
int RunRestore(const RestoreOptions& options);

}  // namespace jwwmemo
