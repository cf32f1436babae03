#include "tests/cli/jwwmemo_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace tav1::test {

RunResult RunJwwmemo(const std::vector<std::string>& arguments, const std::string& workingFolder) {
  return RunJwwmemoWithInput(arguments, std::nullopt, workingFolder);
}

RunResult RunJwwmemoWithInput(const std::vector<std::string>& arguments,
                              const std::optional<std::string>& input,
                              const std::string& workingFolder) {
  // Output goes to files rather than pipes: nothing can fill up and block the child.
  TempDir outputFolder;
  const std::string outPath = outputFolder.PathOf("stdout");
  const std::string errPath = outputFolder.PathOf("stderr");
  const std::string inPath = outputFolder.PathOf("stdin");
  if (input) TempDir::WriteBytes(inPath, *input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input ? inPath.c_str() : "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  }

  const std::string program = JWWMEMO_PATH;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  RunResult result;
  pid_t child = 0;
  const int spawnError =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    ADD_FAILURE() << "cannot start " << program << ": error " << spawnError;
    return result;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = TempDir::ReadBytes(outPath);
  result.err = TempDir::ReadBytes(errPath);
  return result;
}

RunResult RunJwwmemoWithLimits(const std::vector<std::string>& arguments, const RunLimits& limits) {
  TempDir outputFolder;
  const std::string outPath = outputFolder.PathOf("stdout");
  const std::string errPath = outputFolder.PathOf("stderr");
  const std::string program = JWWMEMO_PATH;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Limits cannot be given through posix_spawn: the child sets them itself between fork and
  // exec, with async-signal-safe calls only.
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot start " << program;
    return {};
  }
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 ||
        dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
      _exit(126);
    }
    if (limits.addressSpaceBytes) {
      const rlimit limit{*limits.addressSpaceBytes, *limits.addressSpaceBytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeoutSeconds);
  RunResult result;
  int status = 0;
  bool finished = true;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "jwwmemo did not finish within " << limits.timeoutSeconds << " s";
      finished = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (finished && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = TempDir::ReadBytes(outPath);
  result.err = TempDir::ReadBytes(errPath);
  return result;
}

}  // namespace tav1::test
