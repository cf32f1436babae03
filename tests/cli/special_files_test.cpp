// jwwmemo on paths that are not drawings it can read: a FIFO, a device and a folder fail at
// once with a clear error instead of waiting or reading forever, and a drawing too large for
// the memory the program may use fails on its own while the files around it are handled.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAV1_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAV1_ADDRESS_SANITIZER 1
#endif
#endif

namespace tav1::test {
namespace {

// A FIFO that no program writes to would keep a reader waiting forever; a regression must
// fail the test, not hang it.
const RunLimits kPrompt{.timeoutSeconds = 20, .addressSpaceBytes = std::nullopt, .killAfterMilliseconds = std::nullopt};

TEST(SpecialFiles, AreRefusedAtOnceWithAClearErrorAndTheOtherFilesAreHandled) {
  TempDir folder;
  const std::string fifo = folder.PathOf("fifo.jww");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = folder.PathOf("good.jww");
  TempDir::WriteBytes(good, DrawingBytes({.version = 600, .memo = "g1\r\ng2", .lines = 1}));

  const struct {
    const char* name;
    std::string path;
    std::string error;  // after "PATH: "
  } cases[] = {
      // (A folder argument stands for the drawings in it; the file arguments' tests cover it.)
      {"FIFO", fifo, "cannot open for reading: not a regular file (a FIFO)"},
      {"device", "/dev/zero", "cannot open for reading: not a regular file (a character device)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string failureLine = c.path + ": " + c.error + "\n";

    const RunResult show = RunJwwmemoWithLimits({"show", c.path, good}, kPrompt);
    EXPECT_EQ(show.exitCode, 1);
    EXPECT_EQ(show.err, failureLine);
    EXPECT_EQ(show.out, good + "\tg1\tg2\n2 drawings: 1 readable, 1 failed\n");

    const RunResult check = RunJwwmemoWithLimits({"check", c.path, good}, kPrompt);
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.err, failureLine);
    EXPECT_EQ(check.out, good + ": identical\n2 drawings: 1 identical, 0 different, 1 failed\n");

    const RunResult set =
        RunJwwmemoWithLimits({"set", "--no-backup", "--line2", "G", c.path, good}, kPrompt);
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(set.err, failureLine);
    EXPECT_EQ(set.out, good + ": written\n  line 2: \"g2\" -> \"G\"\n" +
                           "2 drawings: 1 written, 0 unchanged, 1 failed\n");
    TempDir::WriteBytes(good, DrawingBytes({.version = 600, .memo = "g1\r\ng2", .lines = 1}));
  }
  struct stat status {};
  ASSERT_EQ(stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));  // still the FIFO, nothing written in its place
}

// The memory limit of the child cannot be set under AddressSanitizer, which reserves far more
// address space than any such limit for its own bookkeeping.
#ifndef TAV1_ADDRESS_SANITIZER
TEST(SpecialFiles, ADrawingThatMemoryCannotHoldFailsAloneAndTheOthersAreHandled) {
  TempDir folder;
  const std::string small = folder.PathOf("small.jww");
  const std::string large = folder.PathOf("large.jww");
  TempDir::WriteBytes(small, DrawingBytes({.version = 600, .memo = "s1\r\ns2", .lines = 2}));
  // Four million base records of version 300: fifteen bytes each in the file (the tag and
  // thirteen zero bytes), forty and more as objects.
  constexpr uint32_t kElements = 4u << 20;
  constexpr size_t kRecordBytes = 13;
  const auto drawingWithMemo = [&](const std::string& memo) {
    std::string bytes = ZeroHeader(300, Str(memo)) + Word(0xFFFF) + DWord(kElements);
    bytes += Word(0xFFFF) + Word(1) + Word(5) + "CData" + std::string(kRecordBytes, '\0');
    const std::string element = Word(0x8001) + std::string(kRecordBytes, '\0');
    bytes.reserve(bytes.size() + kElements * element.size() + 2);
    for (uint32_t i = 1; i < kElements; ++i) bytes += element;
    return bytes + Word(0);  // no block definitions
  };
  TempDir::WriteBytes(large, drawingWithMemo("large"));
  const RunLimits limits{
      .timeoutSeconds = 120, .addressSpaceBytes = uint64_t{128} << 20, .killAfterMilliseconds = std::nullopt};

  const RunResult alone = RunJwwmemoWithLimits({"show", small}, limits);
  if (alone.exitCode != 0) {
    GTEST_SKIP() << "jwwmemo does not even start within the memory limit here: " << alone.err;
  }

  // show and set read the drawing's lists in blocks without building their objects: the
  // drawing that the full load cannot hold is shown and rewritten all the same.
  const RunResult show = RunJwwmemoWithLimits({"show", small, large, small}, limits);
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, small + "\ts1\ts2\n" + large + "\tlarge\t\n" + small +
                          "\ts1\ts2\n3 drawings: 3 readable, 0 failed\n");
  const RunResult set =
      RunJwwmemoWithLimits({"set", "--line2", "two", "--no-backup", large}, limits);
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_TRUE(TempDir::ReadBytes(large) == drawingWithMemo("large\r\ntwo"));

  const RunResult check = RunJwwmemoWithLimits({"check", small, large, small}, limits);
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.out, small + ": identical\n" + small +
                           ": identical\n3 drawings: 2 identical, 0 different, 1 failed\n");
  EXPECT_TRUE(check.err.starts_with(large + ": ")) << check.err;
  EXPECT_NE(check.err.find("memory"), std::string::npos) << check.err;
}
#endif

}  // namespace
}  // namespace tav1::test
