// jwwmemo.exe with the paths Windows users type: backslashes, a drive letter, Japanese folder
// and file names, a folder named without a final separator; and a drawing another program holds
// open. Paths are reported as they were given.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/unicode_text.h"
#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::wstring Wide(const std::string& utf8) {
  const std::u16string units = platform::Utf16FromUtf8(utf8).value();
  return std::wstring(units.begin(), units.end());
}

TEST(WindowsPaths, BackslashesDriveLettersAndJapaneseNamesAreReportedAsGiven) {
  TempDir dir;
  const std::string folderName = "図面";
  const std::string fileName = "ソ表.jww";  // 0x5C second bytes in Shift_JIS
  ASSERT_TRUE(::CreateDirectoryW(Wide(dir.PathOf(folderName)).c_str(), nullptr));
  const std::string folder = WithBackslashes(dir.PathOf(folderName));  // C:\...\図面
  ASSERT_EQ(folder[1], ':');
  const std::string path = folder + "\\" + fileName;
  const std::string before = DrawingBytes({.memo = "a\r\nb"});
  TempDir::WriteBytes(path, before);

  RunResult run = RunJwwmemo({"show", "--json", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report[0]["path"], path);
  EXPECT_EQ(report[0]["line1"], "a");

  // A folder without a final separator: its drawings are joined with a backslash.
  run = RunJwwmemo({"set", "--json", "--line1", "ソ", folder});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report[0]["path"], path);
  EXPECT_EQ(report[0]["backup"], folder + "\\Bak\\" + fileName);
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(folder + "\\Bak\\" + fileName), before));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), DrawingBytes({.memo = "\x83\x5C\r\nb"})));
}

TEST(WindowsPaths, ADrawingHeldOpenByAnotherProgramFailsAsInUseAndIsLeftAlone) {
  TempDir dir;
  const std::string path = WithBackslashes(dir.PathOf("held.jww"));
  const std::string other = WithBackslashes(dir.PathOf("free.jww"));
  const std::string before = DrawingBytes({.memo = "a"});
  TempDir::WriteBytes(path, before);
  TempDir::WriteBytes(other, before);
  const HANDLE holder = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  const RunResult run = RunJwwmemo({"set", "--line1", "b", path, other});
  ::CloseHandle(holder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(path + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), before));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(other), DrawingBytes({.memo = "b\r\n"})));
}

}  // namespace
}  // namespace tav1::test
