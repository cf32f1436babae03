// tav1.exe's command line: the drawings named on it (tav1.exe FILE...), as absolute paths,
// since they may be handed to a window that runs in another folder (single_instance.h); and
// whether COM started the program to serve the drop target of Explorer's "open" verb
// ("-Embedding", drop_target.h). Every named file is handed to the add command whatever its
// name: a file that is no drawing is refused there with the add command's message.
#pragma once

#include <string>
#include <vector>

namespace tav1::win {

struct StartArguments {
  bool comStart = false;           // "-Embedding" or "/Embedding" (any letter case) was given
  std::vector<std::string> files;  // UTF-8, in the order given
};

// Reads `commandLine` (the whole command line, program name first, as GetCommandLineW gives
// it). Files are made absolute against the current folder; empty arguments name no file.
StartArguments ParseCommandLine(const wchar_t* commandLine);

}  // namespace tav1::win
