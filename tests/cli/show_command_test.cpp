// jwwmemo show: the memo lines, version and list sizes of each drawing, in argument order,
// and one line on stderr for each file that does not load.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

// 図面A CR LF 二行目 CR LF 三
const std::string kThreeLineMemo =
    "\x90\x7D\x96\xCA"
    "A\r\n\x93\xF1\x8D\x73\x96\xDA\r\n\x8E\x4F";

TEST(ShowCommand, PrintsPathAndBothLinesPerFileInArgumentOrder) {
  TempDir folder;
  const std::string first = folder.PathOf("b.jww");
  const std::string second = folder.PathOf("a.jww");
  TempDir::WriteBytes(first, DrawingBytes({.version = 200, .memo = "plain"}));
  TempDir::WriteBytes(second, DrawingBytes({.version = 600, .memo = kThreeLineMemo, .lines = 2}));

  const RunResult run = RunJwwmemo({"show", first, second});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, first + "\tplain\t\n" + second +
                         "\t図面A\t二行目\n2 drawings: 2 readable, 0 failed\n");
  EXPECT_EQ(run.err, "");
}

TEST(ShowCommand, JsonHasOneObjectPerFileAndNamesEachFailure) {
  TempDir folder;
  const std::string rich = folder.PathOf("rich.jww");
  const std::string missing = folder.PathOf("missing.jww");
  const std::string cut = folder.PathOf("cut.jww");
  const std::string foreign = folder.PathOf("foreign.jww");
  const std::string empty = folder.PathOf("empty.jww");
  TempDir::WriteBytes(
      rich, DrawingBytes({.version = 351, .memo = kThreeLineMemo, .lines = 3, .blocks = 2}));
  // A whole version-230 header with an empty memo (4137 bytes) and no entity list after it.
  TempDir::WriteBytes(cut, ZeroHeader(230, Str("")));
  // The entity list names a class that no drawing holds; its tag starts at byte 4039.
  TempDir::WriteBytes(
      foreign, ZeroHeader(200, Str("")) + Word(1) + Word(0xFFFF) + Word(1) + Word(8) + "CDataFoo");
  TempDir::WriteBytes(empty, DrawingBytes({.version = 600}));

  const RunResult run = RunJwwmemo({"show", "--json", rich, missing, cut, foreign, empty});

  EXPECT_EQ(run.exitCode, 1);
  const nlohmann::json report = nlohmann::json::parse(run.out);
  ASSERT_EQ(report.size(), 5u) << run.out;

  EXPECT_EQ(report[0], nlohmann::json::parse(R"({
      "path": ")" + rich + R"(", "ok": true, "error": null, "version": 351,
      "memo": "図面A\r\n二行目\r\n三", "line1": "図面A", "line2": "二行目",
      "entities": 3, "blocks": 2})"));
  EXPECT_EQ(report[4], nlohmann::json::parse(R"({
      "path": ")" + empty + R"(", "ok": true, "error": null, "version": 600,
      "memo": "", "line1": "", "line2": "", "entities": 0, "blocks": 0})"));

  const std::string failed[] = {missing, cut, foreign};
  for (size_t i = 0; i < 3; ++i) {
    const nlohmann::json& object = report[i + 1];
    SCOPED_TRACE(failed[i]);
    EXPECT_EQ(object["path"], failed[i]);
    EXPECT_EQ(object["ok"], false);
    EXPECT_TRUE(object["error"].is_string());
    for (const char* key : {"version", "memo", "line1", "line2", "entities", "blocks"}) {
      EXPECT_TRUE(object.contains(key) && object[key].is_null()) << key;
    }
  }
  EXPECT_EQ(report[2]["error"], "unexpected end of file at byte 4137");
  EXPECT_EQ(report[3]["error"], "unknown class name \"CDataFoo\" at byte 4039");

  // stderr: one line per failed file, in argument order, each naming its file.
  EXPECT_EQ(run.err, missing + ": " + report[1]["error"].get<std::string>() + "\n" + cut +
                         ": unexpected end of file at byte 4137\n" + foreign +
                         ": unknown class name \"CDataFoo\" at byte 4039\n");
}

TEST(ShowCommand, MemoBytesThatAreNotShiftJisStillGiveValidUtf8) {
  TempDir folder;
  const std::string path = folder.PathOf("odd.jww");
  // A lead byte followed by CR: no Shift_JIS character; and a lone LF, which stays in line 1.
  TempDir::WriteBytes(path, DrawingBytes({.memo = "x\x81\r\ny\nz"}));

  const RunResult run = RunJwwmemo({"show", "--json", path});

  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report[0]["line1"], "x\uFFFD");
  EXPECT_EQ(report[0]["line2"], "y\nz");
}

}  // namespace
}  // namespace tav1::test
