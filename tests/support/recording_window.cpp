/*
 * Appends what the commands do to public vectors for the test to compare, and takes the user's
 * answers from fields the test sets beforehand.
 */
#include "tests/support/recording_window.h"

#include "memo/execute_summary.h"

namespace tav1::test {

std::vector<std::string> NotWrittenMessages(
    const std::vector<std::pair<std::string, std::string_view>>& rows) {
  std::vector<NotWrittenRow> notWritten;
  for (const auto& [name, reason] : rows) notWritten.push_back({DrawingPath(name), std::string(reason)});
  if (notWritten.empty()) return {};
  return {NotWrittenMessage(notWritten)};
}

void RecordingWindow::ShowMessage(const std::string& text) { messages.push_back(text); }

std::vector<std::string> RecordingWindow::ChooseFiles(const std::string& initialFolder) {
  chooserFolders.push_back(initialFolder);
  if (chooserAnswers.empty()) return {};
  // Moved out first, because pop_front destroys the front element.
  std::vector<std::string> answer = std::move(chooserAnswers.front());
  chooserAnswers.pop_front();
  return answer;
}

void RecordingWindow::SelectGridRow(int row) {
  selectCalls.push_back(row);
  selectedRow = row;
}

void RecordingWindow::SetScrollPosition(int position) { scrollPositions.push_back(position); }

void RecordingWindow::Refresh() {
  ++refreshCount;
  selectedRow = -1;
}

bool RecordingWindow::ReportProgress(size_t done, size_t /*total*/, const std::string& path) {
  progressPaths.push_back(path);
  // With stopAtProgress 2, done 1 answers true and done 2 false; unset, the answer stays true. The
  // path is already recorded, so progressPaths includes the stopping call.
  return !(stopAtProgress && done >= *stopAtProgress);
}

}  // namespace tav1::test
