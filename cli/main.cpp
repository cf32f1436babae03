// jwwmemo: shows, checks and sets the memo of JWW drawings from the command line.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/unicode_text.h"
#endif

#include "cli/commands.h"
#include "cli/file_arguments.h"
#include "cli/json_report.h"
#include "cli/usage_error.h"
#include "memo/running_numbers.h"

namespace {

// The FILE arguments of a command, with the options that choose drawings.
struct FileChoice {
  std::vector<std::string> files;
  jwwmemo::FileArgumentOptions list;
  // Receives the LIST argument during parsing; ChosenFiles copies it into list.filesFrom only when
  // the option was given, because that optional must stay empty otherwise.
  std::string filesFrom;
  // Null until AddFileArguments sets it. ChosenFiles dereferences it unchecked, so a command must
  // have gone through AddFileArguments first.
  CLI::Option* filesFromOption = nullptr;
};

// Binds the options to the fields of `choice` by reference: the parser writes into them during
// parse, so `choice` must stay in place and outlive the parsing. Main keeps each FileChoice as a
// local beside the app for this.
void AddFileArguments(CLI::App& command, FileChoice& choice) {
  command.add_option("FILE", choice.files,
                     "JWW drawings, processed in this order; a folder stands for its drawings "
                     "(*.jww in any case) in natural name order");
  command.add_flag("-r,--recursive", choice.list.recursive,
                   "Also take the drawings of subfolders (never those in Bak)");
  choice.filesFromOption =
      command
          .add_option("--files-from", choice.filesFrom,
                      "Also take the paths listed in LIST, one a line (UTF-8); - reads stdin")
          ->type_name("LIST");
  command.add_flag("-0,--null", choice.list.nulSeparated,
                   "The paths of the --files-from list end with NUL instead of a newline");
}

// The drawings the command works on, or the usage error's exit code.
std::optional<jwwmemo::FileArguments> ChosenFiles(const std::string& command, FileChoice& choice,
                                                  bool json, int& exit) {
  // The option's count, not its text, tells whether a list was named.
  if (choice.filesFromOption->count() > 0) choice.list.filesFrom = choice.filesFrom;
  if (choice.files.empty() && !choice.list.filesFrom) {
    exit = jwwmemo::UsageError(command, "no drawing given: name FILEs or --files-from LIST", json);
    return std::nullopt;
  }
  // Expansion is finished before a Run function is called, so an error here ends the command
  // before it starts on a drawing. `exit` is written only on the paths that return nullopt.
  jwwmemo::FileArguments expanded = jwwmemo::ExpandFileArguments(choice.files, choice.list);
  if (expanded.error) {
    exit = jwwmemo::UsageError(command, *expanded.error + "; no file was touched", json);
    return std::nullopt;
  }
  return expanded;
}

#ifdef _WIN32
// 0 means that there is nothing to put back. It is a global because an atexit handler takes no
// arguments.
UINT g_savedConsoleOutputCodePage = 0;

void RestoreConsoleOutputCodePage() {
  if (g_savedConsoleOutputCodePage != 0) ::SetConsoleOutputCP(g_savedConsoleOutputCodePage);
}
#endif

// Looks through the raw arguments, since a parse that failed may not have filled the bound json
// flags. It starts at 1 to pass over the program's name.
bool AskedForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--json") return true;
  }
  return false;
}

}  // namespace

// Declares the options of every subcommand, parses once, then fills in what a plain binding cannot
// express (optionals, inverted flags, expanded paths) and hands over to one Run function, whose
// result is the exit status. The options write into locals of this function, so those are read
// only after the parse.
static int Main(int argc, char** argv) {
  CLI::App app{"Shows, checks and sets the memo of JWW drawings.", "jwwmemo"};
  // Exactly one subcommand must be given; the last part of this function relies on that when it
  // takes `set` without testing for it.
  app.require_subcommand(1);
  app.set_version_flag("--version", "jwwmemo " TAV1_VERSION);
  app.footer(
      "Exit status: 0 every file handled, 1 some file failed, 2 usage error, 128 + N when "
      "signal N (SIGINT, SIGTERM, SIGHUP) interrupted a run (130 for Ctrl+C).");

  jwwmemo::ShowOptions show;
  FileChoice showFiles;
  std::string encoding = "utf8";
  CLI::App* showCommand =
      app.add_subcommand("show", "Print each drawing's memo lines (line 1 and line 2)");
  showCommand->add_flag("--json", show.json, "Print a JSON array, one object per file");
  CLI::Option* csvOption = showCommand->add_flag(
      "--csv", show.csv, "Print a CSV table path,line1,line2 (UTF-8 with a byte-order mark)");
  // The encoding has a meaning only for the CSV, so giving it without --csv is a usage error.
  showCommand
      ->add_option("--encoding", encoding, "The CSV's encoding: utf8 (default) or sjis")
      ->check(CLI::IsMember({"utf8", "sjis"}))
      ->needs(csvOption);
  // The name is looked up at once, so --json has to be added to the command before this call.
  // Together with the exclusions of --xlsx, at most one of the three output forms can be chosen.
  csvOption->excludes("--json");
  std::string xlsx;
  CLI::Option* xlsxOption =
      showCommand
          ->add_option("--xlsx", xlsx,
                       "Write the table path,line1,line2 into the Excel workbook FILE, every "
                       "cell text")
          ->type_name("FILE")
          ->excludes("--json")
          ->excludes(csvOption);
  AddFileArguments(*showCommand, showFiles);

  jwwmemo::CheckOptions check;
  FileChoice checkFiles;
  CLI::App* checkCommand = app.add_subcommand(
      "check", "Load and save each drawing in memory and compare with the file's bytes");
  checkCommand->add_flag("--json", check.json, "Print a JSON array, one object per file");
  AddFileArguments(*checkCommand, checkFiles);

  jwwmemo::SetOptions set;
  FileChoice setFiles;
  std::string line1;
  std::string line2;
  // Kept as text because the zeros in front count: 001 asks for three digits, which an int would
  // lose.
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
                       "Replace \"%%\" in both lines by N + the file's position (from 0); "
                       "written with zeros in front (001), every number gets that many digits")
          ->type_name("N")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                // For CLI11 an empty string means accepted, and other text is the complaint. The
                // number itself is dropped here and parsed again after the parse.
                if (tav1::ParseStartNumber(text)) return {};
                return "a whole number from -2147483648 to 2147483647 is needed, not \"" + text +
                       "\"";
              },
              "INT32"));
  bool perFolder = false;
  // With N = 5 and two drawings in each of two folders, the numbers are 5, 6, 5, 6 instead of 5,
  // 6, 7, 8.
  setCommand
      ->add_flag("--per-folder", perFolder,
                 "Count the --start numbers from N again in each folder (position within it)")
      ->needs(startOption);
  setCommand->add_flag("--no-backup", noBackup, "Do not copy changed files into FOLDER/Bak");
  setCommand->add_flag("--dry-run", set.dryRun, "Write nothing; print what would change");
  setCommand->add_flag("--json", set.json, "Print a JSON array, one object per file");
  setCommand->add_flag("--keep-mtime", set.keepMtime,
                       "Keep each rewritten drawing's modification time");
  bool setNoWait = false;
  setCommand->add_flag("--no-wait", setNoWait,
                       "Fail a folder that another run writes into instead of waiting for it");
  AddFileArguments(*setCommand, setFiles);

  jwwmemo::ApplyOptions apply;
  bool applyNoBackup = false;
  CLI::App* applyCommand = app.add_subcommand(
      "apply",
      "Set each listed drawing's lines from a CSV (path,line1,line2) or JSON table; files "
      "whose lines change are backed up and rewritten");
  // The drawings come from the table's path column, so this command has no FILE arguments and does
  // not go through ChosenFiles.
  applyCommand
      ->add_option("TABLE", apply.table,
                   "CSV or tab-separated text with a header row (UTF-8, UTF-16 or Shift_JIS) "
                   "or the JSON array of show --json; relative paths are taken from the "
                   "table's folder; - reads stdin")
      ->required();
  applyCommand->add_flag("--accept-reformatted", apply.acceptReformatted,
                         "Write values even where they look like a spreadsheet's reformatting "
                         "of the drawing's line (001 as 1, 1-2 as Jan 02, 1E3 as 1.00E+03, ...)");
  applyCommand->add_flag("--no-backup", applyNoBackup, "Do not copy changed files into FOLDER/Bak");
  applyCommand->add_flag("--dry-run", apply.dryRun, "Write nothing; print what would change");
  applyCommand->add_flag("--json", apply.json, "Print a JSON array, one object per file");
  applyCommand->add_flag("--keep-mtime", apply.keepMtime,
                         "Keep each rewritten drawing's modification time");
  bool applyNoWait = false;
  applyCommand->add_flag("--no-wait", applyNoWait,
                         "Fail a folder that another run writes into instead of waiting for it");

  jwwmemo::RestoreOptions restore;
  FileChoice restoreFiles;
  CLI::App* restoreCommand = app.add_subcommand(
      "restore",
      "Exchange each drawing with its backup FOLDER/Bak/NAME (a second restore undoes it)");
  restoreCommand->add_flag("--dry-run", restore.dryRun, "Change nothing; print what would be done");
  restoreCommand->add_flag("--json", restore.json, "Print a JSON array, one object per file");
  bool restoreNoWait = false;
  restoreCommand->add_flag("--no-wait", restoreNoWait,
                           "Fail a folder that another run writes into instead of waiting for it");
  AddFileArguments(*restoreCommand, restoreFiles);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version also arrive here as exceptions, with code 0. The other codes are
    // CLI11's own and are replaced by kExitUsage below.
    const int code = app.exit(error);  // prints the help or the complaint
    if (code == 0) return jwwmemo::kExitSuccess;
    // A caller that reads JSON gets the complaint on stdout too, as a single object instead of the
    // array of a normal run.
    if (AskedForJson(argc, argv)) {
      nlohmann::json object;
      object["ok"] = false;
      object["usage"] = true;
      object["error"] = error.what();
      jwwmemo::PrintJson(object);
    }
    return jwwmemo::kExitUsage;
  }

  int exit = jwwmemo::kExitUsage;
  if (showCommand->parsed()) {
    show.csvShiftJis = encoding == "sjis";
    if (xlsxOption->count() > 0) show.xlsx = xlsx;
    auto files = ChosenFiles("show", showFiles, show.json, exit);
    if (!files) return exit;
    // The keys of `unlisted` are positions in `paths`, so the two are passed on together and the
    // order must not change in between.
    show.files = std::move(files->paths);
    show.unlisted = std::move(files->unlisted);
    return jwwmemo::RunShow(show);
  }
  if (checkCommand->parsed()) {
    auto files = ChosenFiles("check", checkFiles, check.json, exit);
    if (!files) return exit;
    check.files = std::move(files->paths);
    check.unlisted = std::move(files->unlisted);
    return jwwmemo::RunCheck(check);
  }
  if (applyCommand->parsed()) {
    apply.backup = !applyNoBackup;
    apply.wait = !applyNoWait;
    return jwwmemo::RunApply(apply);
  }
  if (restoreCommand->parsed()) {
    auto files = ChosenFiles("restore", restoreFiles, restore.json, exit);
    if (!files) return exit;
    restore.files = std::move(files->paths);
    restore.unlisted = std::move(files->unlisted);
    restore.wait = !restoreNoWait;
    return jwwmemo::RunRestore(restore);
  }

  // The other four commands have returned by now, which leaves `set`.
  auto files = ChosenFiles("set", setFiles, set.json, exit);
  if (!files) return exit;
  set.files = std::move(files->paths);
  set.unlisted = std::move(files->unlisted);

  // An option left out keeps its optional empty, and RunSet then leaves that line of each drawing
  // as it is.
  if (line1Option->count() > 0) set.line1 = line1;
  if (line2Option->count() > 0) set.line2 = line2;
  if (startOption->count() > 0) {
    // The validator of --start has already accepted this text, so the result holds a value and may
    // be dereferenced.
    set.start = tav1::ParseStartNumber(start);
    set.start->perFolder = perFolder;
  }
  // The command line has only the negative flags; the options hold the positive meaning, so
  // backing up and waiting are what happens by default.
  set.backup = !noBackup;
  set.wait = !setNoWait;
  return jwwmemo::RunSet(set);
}

#ifdef _WIN32
// Arguments through the wide command line, so that any file name and any --line1 text arrive
// whatever the system's code page; passed on as UTF-8, the program's text everywhere. Output
// is UTF-8 bytes exactly as on Linux: the console shows them as UTF-8 while the program runs
// (its code page is put back at the end), and no CR is added before LF.
int wmain(int argc, wchar_t** argv) {
  // Owns the UTF-8 bytes that `pointers` refers to, so it must live until Main returns.
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    const std::wstring_view argument(argv[i]);
    arguments.push_back(platform::Utf8FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(argument.data()), argument.size())));
  }
  // Filled only once `arguments` is complete, since a string that moved could leave its pointer
  // dangling.
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  // argv[argc] is a null pointer by C's convention; argc does not count it.
  pointers.push_back(nullptr);

  // The call gives 0 when it fails, as without a console; then the code page is neither changed
  // nor restored.
  g_savedConsoleOutputCodePage = ::GetConsoleOutputCP();
  if (g_savedConsoleOutputCodePage != 0) {
    ::SetConsoleOutputCP(CP_UTF8);
    std::atexit(RestoreConsoleOutputCodePage);
  }
  // In text mode Windows would turn CR LF into LF and take Ctrl+Z as the end of input, altering a
  // list or table read from stdin.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  const int exit = Main(argc, pointers.data());
  // Buffered UTF-8 text has to reach the console before the exit handler puts the old code page
  // back.
  std::cout.flush();
  std::cerr.flush();
  return exit;
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
