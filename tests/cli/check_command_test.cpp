// jwwmemo check: whether loading and saving a drawing gives back the file's bytes, and where
// the first difference lies when it does not.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

struct CheckCase {
  const char* name;
  std::string bytes;
  std::string expectedLine;  // after "PATH: "
};

// Files this system reads but writes back differently, each at a known offset.
std::vector<CheckCase> CheckCases() {
  const HandDrawing drawing{.version = 300, .memo = "ABCDE", .lines = 2, .blocks = 1};
  const std::string canonical = DrawingBytes(drawing);

  // Block 7's first reserved DWORD differs from block 9's (zero), which the save writes in
  // all fifteen places. With the memo "ABCDE" block 4 starts at E = 18, block 7 at E + 2376.
  std::string reserved = canonical;
  reserved[18 + 2376] = 7;

  std::string lowerCaseMagic = canonical;
  lowerCaseMagic[0] = 'j';

  return {
      {"canonical", canonical, "identical"},
      {"canonical_version_600", DrawingBytes({.version = 600, .memo = "m", .lines = 1}),
       "identical"},
      // The memo's length as a WORD after FF, where one byte suffices: saved as 05 "ABCDE",
      // two bytes shorter.
      {"long_prefix", DrawingBytesWithMemoField(drawing, Bytes({0xFF, 0x05, 0x00}) + "ABCDE"),
       "differs at byte 12 (file " + std::to_string(canonical.size() + 2) + " bytes, saved " +
           std::to_string(canonical.size()) + " bytes)"},
      {"unequal_reserved_words", reserved, "differs at byte 2394"},
      // A memo stored as 16-bit characters that Shift_JIS cannot hold exactly (한€) is
      // written back unit for unit.
      {"sixteen_bit_memo_shift_jis_cannot_hold",
       DrawingBytesWithMemoField(drawing, Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x5C, 0xD5, 0xAC, 0x20})),
       "identical"},
      // One that Shift_JIS holds exactly (図) is written back as the byte string 02 90 7D:
      // its six bytes (as many as those of 05 "ABCDE") become three.
      {"sixteen_bit_memo_shift_jis_holds",
       DrawingBytesWithMemoField(drawing, Bytes({0xFF, 0xFE, 0xFF, 0x01, 0xF3, 0x56})),
       "differs at byte 12 (file " + std::to_string(canonical.size()) + " bytes, saved " +
           std::to_string(canonical.size() - 3) + " bytes)"},
      {"lower_case_magic", lowerCaseMagic, "differs at byte 0"},
  };
}

TEST(CheckCommand, ReportsIdenticalOrTheFirstDifferingByte) {
  for (const CheckCase& c : CheckCases()) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string path = folder.PathOf(std::string(c.name) + ".jww");
    TempDir::WriteBytes(path, c.bytes);

    const RunResult run = RunJwwmemo({"check", path});

    const bool identical = c.expectedLine == "identical";
    EXPECT_EQ(run.out, path + ": " + c.expectedLine + "\n1 drawing: " +
                           (identical ? "1 identical, 0 different" : "0 identical, 1 different") +
                           ", 0 failed\n");
    EXPECT_EQ(run.exitCode, identical ? 0 : 1);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), c.bytes)) << "check must not write";
  }
}

TEST(CheckCommand, JsonReportsEveryFileInOrderAndUnreadableOnesAsErrors) {
  TempDir folder;
  const std::string good = folder.PathOf("good.jww");
  const std::string prefixed = folder.PathOf("prefixed.jww");
  const std::string cut = folder.PathOf("cut.jww");
  const HandDrawing drawing{.memo = "ABCDE", .lines = 1};
  TempDir::WriteBytes(good, DrawingBytes(drawing));
  TempDir::WriteBytes(prefixed,
                      DrawingBytesWithMemoField(drawing, Bytes({0xFF, 0x05, 0x00}) + "ABCDE"));
  // Cut inside the line's record.
  const std::string whole = DrawingBytes(drawing);
  TempDir::WriteBytes(cut, whole.substr(0, whole.size() - 10));

  const RunResult run = RunJwwmemo({"check", "--json", good, prefixed, cut});

  EXPECT_EQ(run.exitCode, 1);
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report, nlohmann::json::parse(R"([
      {"path": ")" + good + R"(", "ok": true, "identical": true, "first_difference": null,
       "error": null},
      {"path": ")" + prefixed + R"(", "ok": true, "identical": false, "first_difference": 12,
       "error": null},
      {"path": ")" + cut + R"(", "ok": false, "identical": false, "first_difference": null,
       "error": ")" + report[2]["error"].get<std::string>() +
                                          R"("}])"));
  EXPECT_NE(report[2]["error"].get<std::string>().find("end of file"), std::string::npos);
  EXPECT_EQ(run.err, cut + ": " + report[2]["error"].get<std::string>() + "\n");
}

TEST(CheckCommand, AllIdenticalExitsZeroAndAMissingFileIsReported) {
  TempDir folder;
  const std::string a = folder.PathOf("a.jww");
  const std::string b = folder.PathOf("b.jww");
  TempDir::WriteBytes(a, DrawingBytes({.memo = "a"}));
  TempDir::WriteBytes(b, DrawingBytes({.version = 420, .memo = "b", .blocks = 3}));

  // Every entity kind, nested block definitions, null elements and odd doubles.
  const std::string rich = folder.PathOf("rich.jww");
  TempDir::WriteBytes(rich, GenerateDrawingBytes({.version = 600, .memo = "m", .entities = 80}));

  const RunResult allGood = RunJwwmemo({"check", a, b, rich});
  EXPECT_EQ(allGood.exitCode, 0) << allGood.err;
  EXPECT_EQ(allGood.out, a + ": identical\n" + b + ": identical\n" + rich +
                             ": identical\n3 drawings: 3 identical, 0 different, 0 failed\n");

  const std::string missing = folder.PathOf("missing.jww");
  const RunResult withMissing = RunJwwmemo({"check", a, missing});
  EXPECT_EQ(withMissing.exitCode, 1);
  EXPECT_EQ(withMissing.out, a + ": identical\n2 drawings: 1 identical, 0 different, 1 failed\n");
  EXPECT_EQ(withMissing.err.rfind(missing + ": ", 0), 0u) << withMissing.err;
}

}  // namespace
}  // namespace tav1::test
