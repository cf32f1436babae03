// What the table menu's commands need of a window beyond WindowServices: the save and open
// dialogs for a table file, and a question answered yes or no. Each window implements it with
// its system's dialogs; tests use a recording implementation.
#pragma once

#include <optional>
#include <string>

namespace tav1 {

// The kinds of file the export offers, in the order its save dialog lists them.
enum class TableFileType { csv };

// The suffix a file of the type ends with, with its point: ".csv".
const char* TableFileSuffix(TableFileType type);

struct ExportChoice {
  std::string path;  // native, UTF-8, as the dialog gave it
  TableFileType type = TableFileType::csv;
};

class TableMenuServices {
 public:
  virtual ~TableMenuServices() = default;
  // Runs the save dialog for the exported table, starting in `initialFolder` (may be empty);
  // nothing when cancelled.
  virtual std::optional<ExportChoice> ChooseExportPath(const std::string& initialFolder) = 0;
  // Runs the open dialog for a table; the chosen file's path, empty when cancelled.
  virtual std::string ChooseTablePath(const std::string& initialFolder) = 0;
  // Asks `question` (UTF-8) with the buttons yes and no, no being the default; true for yes.
  virtual bool Ask(const std::string& question) = 0;
};

}  // namespace tav1
