// What the table commands need of the window: messages, the file chooser, the grid's
// selection, the start-number field, the scroll bar and the redraw. The Qt form implements
// it; tests use a recording implementation.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "memo/message_sink.h"
#include "memo/sjis_text.h"

namespace tav1 {

class WindowServices : public MessageSink {
 public:
  // Runs the file chooser starting in `initialFolder` (may be empty). Returns the chosen
  // files' full native paths, none when cancelled.
  virtual std::vector<std::string> ChooseFiles(const std::string& initialFolder) = 0;
  // The selected grid row 0..9, or -1 when none is selected.
  virtual int SelectedGridRow() const = 0;
  // Gives grid row `row` (0..9) the selected and focused state.
  virtual void SelectGridRow(int row) = 0;
  // The start-number field's current text.
  virtual SjisText StartNumberText() const = 0;
  // Sets the scroll bar's position (its range follows the table at each refresh).
  virtual void SetScrollPosition(int position) = 0;
  // Redraws the grid from the table and the form state.
  virtual void Refresh() = 0;
  // Called before each file of a long command (adding, executing) with the number of files
  // done so far. Returns false when the user asked to stop: the command then ends after the
  // files already done, leaving the table and the files consistent.
  virtual bool ReportProgress(size_t done, size_t total, const std::string& path) {
    (void)done, (void)total, (void)path;
    return true;
  }
};

}  // namespace tav1
