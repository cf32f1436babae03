// Runs the built jwwmemo as a child process and collects its exit code and output, so the
// tests see the program exactly as a script does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tav1::test {

struct RunResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs jwwmemo with `arguments`, in `workingFolder` when it is not empty.
RunResult RunJwwmemo(const std::vector<std::string>& arguments,
                     const std::string& workingFolder = "");
// The same with `input` as its standard input (none: /dev/null).
RunResult RunJwwmemoWithInput(const std::vector<std::string>& arguments,
                              const std::optional<std::string>& input,
                              const std::string& workingFolder = "");

struct RunLimits {
  // A run that takes longer is killed and fails the test: a program that waits forever (on a
  // FIFO, say) must not hang the test run.
  int timeoutSeconds = 60;
  // The child's address space (RLIMIT_AS), to run it short of memory.
  std::optional<uint64_t> addressSpaceBytes;
  // The run is ended from outside after this long, as by a crash or `kill -9` (Windows:
  // TerminateProcess): exitCode is then -1, and that is no failure of the test.
  std::optional<int> killAfterMilliseconds;
};

// RunJwwmemo under `limits`.
RunResult RunJwwmemoWithLimits(const std::vector<std::string>& arguments, const RunLimits& limits);

}  // namespace tav1::test
