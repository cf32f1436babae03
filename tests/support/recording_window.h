// RecordingWindow: a WindowServices for tests. It records every message (Shift_JIS), answers
// the file chooser from a script, holds a settable grid selection and start-number text,
// and counts the redraws; like the real grid, a redraw clears the selection.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memo/sjis_text.h"
#include "memo/window_services.h"
#include "tests/support/memo_text_printers.h"

namespace tav1::test {

// The messages "実　行" ends with when the drawings named (with the window's reason for each,
// memo/memo_messages.h) were not written: one message, or none when all were written.
std::vector<std::string> NotWrittenMessages(
    const std::vector<std::pair<std::string, std::string_view>>& rows);

class RecordingWindow : public tav1::WindowServices {
 public:
  void ShowMessage(const std::string& text) override;
  std::vector<std::string> ChooseFiles(const std::string& initialFolder) override;
  int SelectedGridRow() const override { return selectedRow; }
  void SelectGridRow(int row) override;
  SjisText StartNumberText() const override { return startText; }
  void SetScrollPosition(int position) override;
  void Refresh() override;
  bool ReportProgress(size_t done, size_t total, const std::string& path) override;

  // What the commands did.
  std::vector<std::string> messages;
  std::vector<std::string> chooserFolders;  // the initial folder of each chooser run
  std::vector<int> selectCalls;
  std::vector<int> scrollPositions;        // every SetScrollPosition, in order
  std::vector<std::string> progressPaths;  // every ReportProgress, in order
  int refreshCount = 0;

  // What the user does.
  std::deque<std::vector<std::string>> chooserAnswers;  // one per run; none left = cancel
  int selectedRow = -1;
  SjisText startText = SjisText("1");
  std::optional<size_t> stopAtProgress;  // ReportProgress answers false once done reaches it
};

}  // namespace tav1::test
