// A document, its commands and a recording window over real drawings in a temporary folder,
// and the memo string as a drawing file holds it, built from the format's rules by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "memo/memo_commands.h"
#include "memo/tav1_doc.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_file_services.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {

// A string in a drawing: a length prefix of 1, 3 or 7 bytes (little-endian), then the bytes.
inline std::string StringRecord(const std::string& text) {
  const uint64_t length = text.size();
  std::string record;
  const auto appendLittleEndian = [&record](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) record += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  if (length < 255) {
    appendLittleEndian(length, 1);
  } else if (length < 65534) {
    record += '\xFF';
    appendLittleEndian(length, 2);
  } else {
    record += "\xFF\xFF\xFF";
    appendLittleEndian(length, 4);
  }
  return record + text;
}

// Native paths as the memo layer takes them.
inline std::vector<DrawingPath> DrawingPaths(const std::vector<std::string>& paths) {
  return std::vector<DrawingPath>(paths.begin(), paths.end());
}

// The memo string starts right after the 8 magic bytes and the 4-byte version.
inline constexpr size_t kMemoOffset = 12;

// The bytes of a drawing file whose memo `oldMemo` is replaced by `newMemo`, all else kept.
inline std::string WithMemo(const std::string& fileBytes, const std::string& oldMemo,
                            const std::string& newMemo) {
  const std::string oldRecord = StringRecord(oldMemo);
  EXPECT_EQ(fileBytes.substr(kMemoOffset, oldRecord.size()), oldRecord)
      << "the file does not hold the memo where expected";
  return fileBytes.substr(0, kMemoOffset) + StringRecord(newMemo) +
         fileBytes.substr(kMemoOffset + oldRecord.size());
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
  FaultyFileServices files;
  RecordingWindow window;
  CTav1Doc doc{files};
  MemoCommands commands{doc, window};

 private:
  uint64_t m_seed = 0;
};

}  // namespace tav1::test
