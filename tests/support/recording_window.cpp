#include "tests/support/recording_window.h"

namespace tav1::test {

void RecordingWindow::ShowMessage(const std::string& text) { messages.push_back(text); }

std::vector<std::string> RecordingWindow::ChooseFiles(const std::string& initialFolder) {
  chooserFolders.push_back(initialFolder);
  if (chooserAnswers.empty()) return {};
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
  return !(stopAtProgress && done >= *stopAtProgress);
}

}  // namespace tav1::test
