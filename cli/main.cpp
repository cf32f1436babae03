// jwwmemo: shows, checks and sets the memo of JWW drawings from the command line.
#include <CLI/CLI.hpp>

#include <charconv>
#include <optional>
#include <string_view>

#include "cli/commands.h"

namespace {

// A whole decimal number within 32 bits, with an optional sign; nothing for anything else
// (CLI11 alone would take an empty text as 0).
std::optional<int32_t> ParseInt32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

void AddFileArguments(CLI::App& command, std::vector<std::string>& files) {
  command.add_option("FILE", files, "JWW drawing files, processed in this order")->required();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Shows, checks and sets the memo of JWW drawings.", "jwwmemo"};
  app.require_subcommand(1);

  jwwmemo::ShowOptions show;
  CLI::App* showCommand =
      app.add_subcommand("show", "Print each drawing's memo lines (line 1 and line 2)");
  showCommand->add_flag("--json", show.json, "Print a JSON array, one object per file");
  AddFileArguments(*showCommand, show.files);

  jwwmemo::CheckOptions check;
  CLI::App* checkCommand = app.add_subcommand(
      "check", "Load and save each drawing in memory and compare with the file's bytes");
  checkCommand->add_flag("--json", check.json, "Print a JSON array, one object per file");
  AddFileArguments(*checkCommand, check.files);

  jwwmemo::SetOptions set;
  std::string line1;
  std::string line2;
  std::string start;
  bool noBackup = false;
  CLI::App* setCommand = app.add_subcommand(
      "set", "Replace memo lines; files whose lines change are backed up and rewritten");
  CLI::Option* line1Option =
      setCommand->add_option("--line1", line1, "New line 1 (UTF-8)")->type_name("TEXT");
  CLI::Option* line2Option =
      setCommand->add_option("--line2", line2, "New line 2 (UTF-8)")->type_name("TEXT");
  CLI::Option* startOption =
      setCommand
          ->add_option("--start", start,
                       "Replace \"%%\" in both lines by N + the file's position (from 0)")
          ->type_name("N")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                if (ParseInt32(text)) return {};
                return "a whole number from -2147483648 to 2147483647 is needed, not \"" + text +
                       "\"";
              },
              "INT32"));
  setCommand->add_flag("--no-backup", noBackup, "Do not copy changed files into FOLDER/Bak");
  setCommand->add_flag("--dry-run", set.dryRun, "Write nothing; print what would change");
  setCommand->add_flag("--json", set.json, "Print a JSON array, one object per file");
  AddFileArguments(*setCommand, set.files);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);  // prints the help or the complaint
    return code == 0 ? jwwmemo::kExitSuccess : jwwmemo::kExitUsage;
  }

  if (showCommand->parsed()) return jwwmemo::RunShow(show);
  if (checkCommand->parsed()) return jwwmemo::RunCheck(check);

  if (line1Option->count() > 0) set.line1 = line1;
  if (line2Option->count() > 0) set.line2 = line2;
  if (startOption->count() > 0) set.start = ParseInt32(start);
  set.backup = !noBackup;
  return jwwmemo::RunSet(set);
}
