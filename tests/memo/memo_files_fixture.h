// A document, its commands and a recording window over real drawings in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memo/batch_execute.h"
#include "memo/memo_commands.h"
#include "memo/tav1_doc.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/call_faults.h"
#include "tests/support/faulty_env.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {

// Native paths as the memo layer takes them.
inline std::vector<DrawingPath> DrawingPaths(const std::vector<std::string>& paths) {
  return std::vector<DrawingPath>(paths.begin(), paths.end());
}

// Row i executed alone, as "実　行" executes its rows, with its backup in `backupFolder`
// (none: nullopt): its result.
inline RowResult ExecuteOneRow(CTav1Doc& doc, size_t i,
                               const std::optional<DrawingPath>& backupFolder) {
  RowResult result;
  BatchCallbacks callbacks;
  callbacks.backupFolder = [&](const MemoEntry&) { return backupFolder; };
  callbacks.beforeRow = [](size_t) { return true; };
  callbacks.afterRow = [&](size_t, const RowResult& told) { result = told; };
  ExecuteRowsInBatches(doc, {i}, callbacks);
  return result;
}

class MemoFilesTest : public ::testing::Test {
 protected:
  // Writes a drawing with `memo` into the temporary folder (or a subfolder of it) and
  // returns its path.
  std::string MakeDrawing(const std::string& name, const std::string& memo) {
    DrawingRecipe recipe;
    recipe.memo = memo;
    recipe.entities = 12;
    recipe.blocks = 2;
    recipe.seed = ++m_seed;
    const std::string path = dir.PathOf(name);
    WriteDrawingFile(recipe, path);
    return path;
  }

  std::string Bytes(const std::string& name) const { return TempDir::ReadBytes(dir.PathOf(name)); }

  // Runs "ﾌｧｲﾙ選択(追加)" with the user choosing `names` of the temporary folder.
  void Choose(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(dir.PathOf(name));
    window.chooserAnswers.push_back(paths);
    commands.OnAddFiles();
  }

  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const MemoEntry& row : doc.entries) names.push_back(row.fileName.Utf8());
    return names;
  }

  TempDir dir;
  // The system's files, with faults switched in by a test (FaultyEnv::fault, failAt, dieAt).
  FaultyEnv files{platform::Env::Native()};
  RecordingWindow window;
  CTav1Doc doc{files};
  MemoCommands commands{doc, window};

 private:
  uint64_t m_seed = 0;
};

}  // namespace tav1::test
