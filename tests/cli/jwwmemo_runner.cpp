/*
 * Starts the program at JWWMEMO_PATH once per call, waits for it to end and returns its exit code
 * with the bytes it wrote to each output. The platform picks one of two implementations. On
 * Windows all three public functions go through Run. Elsewhere RunJwwmemo forwards to
 * RunJwwmemoWithInput, which waits without a time limit, while RunJwwmemoWithLimits forks and
 * polls the child itself. Output is read back from temporary files after the child has ended, and
 * a child that cannot be started is recorded as a test failure and leaves exitCode at -1.
 */
#ifdef _WIN32
#include "tests/cli/jwwmemo_runner.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/native_path.h"
#include "platform/unicode_text.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

// Text that Utf16FromUtf8 rejects is widened byte by byte instead, so a test can still pass such
// an argument. Converted units are copied one to one, because wchar_t has 16 bits on Windows.
std::wstring Wide(const std::string& utf8) {
  const std::optional<std::u16string> units = platform::Utf16FromUtf8(utf8);
  if (!units) return std::wstring(utf8.begin(), utf8.end());
  return std::wstring(units->begin(), units->end());
}

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument needs its quotes, or it would vanish from the command line. Backslashes
  // alone need none: the parser takes them literally unless a double quote follows.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    // What a run of backslashes means depends on the character after it, so the run is counted
    // first and written once that character is known.
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      // Doubled for the backslashes themselves, plus one to escape the quote: one backslash before
      // a quote becomes three.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted += argument[i];
  }
  return quoted + L"\"";
}

// The TRUE in the security attributes makes the handle inheritable, which the child needs to use
// it as a standard stream. Reading requires that the file exists; writing creates or empties it.
HANDLE OpenInherited(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(Wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

RunResult Run(const std::vector<std::string>& arguments, const std::optional<std::string>& input,
              const std::string& workingFolder, int timeoutSeconds,
              std::optional<int> killAfterMilliseconds = std::nullopt) {
  // Output goes to files rather than pipes: nothing can fill up and block the child.
  TempDir outputFolder;
  const std::string outPath = outputFolder.PathOf("stdout");
  const std::string errPath = outputFolder.PathOf("stderr");
  const std::string inPath = outputFolder.PathOf("stdin");
  // Written even when there is no input, since OpenInherited opens it with OPEN_EXISTING; the
  // child then reads an empty stdin.
  TempDir::WriteBytes(inPath, input.value_or(""));

  const std::string program = JWWMEMO_PATH;
  std::wstring commandLine = Quoted(Wide(program));
  for (const std::string& argument : arguments) commandLine += L" " + Quoted(Wide(argument));

  RunResult result;
  const HANDLE in = OpenInherited(inPath, false);
  const HANDLE out = OpenInherited(outPath, true);
  const HANDLE err = OpenInherited(errPath, true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring folder = Wide(workingFolder);
  // A run that is ended from outside gets no console: under wine the console host of a process
  // ended early lives on, holding the test run's output open.
  const DWORD consoleFlag = killAfterMilliseconds ? DETACHED_PROCESS : CREATE_NO_WINDOW;
  // CreateProcessW may write into the command line, hence the mutable buffer. The TRUE argument
  // lets the child inherit the three stream handles.
  const BOOL started = ::CreateProcessW(
      Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, consoleFlag,
      nullptr, workingFolder.empty() ? nullptr : folder.c_str(), &startup, &process);
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start " << program << ": error " << ::GetLastError();
    return result;
  }
  // With a kill time set, a child that ends in time fails this condition and falls through to the
  // next wait, which returns at once. One that does not is terminated without a test failure.
  if (killAfterMilliseconds &&
      ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(*killAfterMilliseconds)) !=
          WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 255);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  } else if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) !=
             WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 255);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ADD_FAILURE() << "jwwmemo did not finish within " << timeoutSeconds << " s";
  } else {
    // Reached only when the child ended by itself; after a termination exitCode keeps its default
    // of -1.
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
  }
  if (killAfterMilliseconds && result.exitCode == 255) result.exitCode = -1;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.out = TempDir::ReadBytes(outPath);
  result.err = TempDir::ReadBytes(errPath);
  return result;
}

}  // namespace

RunResult RunJwwmemo(const std::vector<std::string>& arguments, const std::string& workingFolder) {
  return Run(arguments, std::nullopt, workingFolder, 120);
}

RunResult RunJwwmemoWithInput(const std::vector<std::string>& arguments,
                              const std::optional<std::string>& input,
                              const std::string& workingFolder) {
  return Run(arguments, input, workingFolder, 120);
}

// No address-space limit on Windows: the test that runs the program short of memory is a
// POSIX one.
RunResult RunJwwmemoWithLimits(const std::vector<std::string>& arguments, const RunLimits& limits) {
  return Run(arguments, std::nullopt, "", limits.timeoutSeconds, limits.killAfterMilliseconds);
}

}  // namespace tav1::test
#else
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
  // Given an empty string the child reads an empty file, given no input it reads /dev/null; both
  // end at once.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input ? inPath.c_str() : "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the child in the order added, so the redirections are opened before the
  // folder changes. The test process keeps its own working folder.
  if (!workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  }

  const std::string program = JWWMEMO_PATH;
  // The pointers refer to the strings in program and arguments, which must stay unchanged until
  // the spawn; the null pointer marks the end of the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  RunResult result;
  pid_t child = 0;
  // posix_spawn returns the error number itself rather than setting errno.
  const int spawnError =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    ADD_FAILURE() << "cannot start " << program << ": error " << spawnError;
    return result;
  }
  int status = 0;
  // A wait interrupted by a signal returns -1 and is repeated, as status is filled in only by a
  // successful wait.
  while (waitpid(child, &status, 0) < 0) {
  }
  // A child ended by a signal has no exit code, so exitCode stays -1.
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
  // Built before the fork because the child must not allocate memory.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The output files exist before the child runs: a child ended from outside before it opened
  // them said nothing, which is no failure to read them.
  TempDir::WriteBytes(outPath, "");
  TempDir::WriteBytes(errPath, "");
  // Limits cannot be given through posix_spawn: the child sets them itself between fork and
  // exec, with async-signal-safe calls only.
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot start " << program;
    return {};
  }
  // The child leaves this block only through execve or _exit, so it never returns into the test
  // code. _exit also skips flushing the stdio buffers copied by fork, which would print pending
  // test output twice.
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 ||
        dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
      _exit(126);
    }
    if (limits.addressSpaceBytes) {
      // Soft and hard limit are equal, so an unprivileged program cannot raise its limit again; it
      // stays in force across execve.
      const rlimit limit{*limits.addressSpaceBytes, *limits.addressSpaceBytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }

  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(limits.timeoutSeconds);
  RunResult result;
  int status = 0;
  bool finished = true;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    // Checked before the deadline, so if both times have passed the run counts as ended on purpose
    // and not as a timeout.
    if (limits.killAfterMilliseconds &&
        std::chrono::steady_clock::now() >= start + std::chrono::milliseconds(*limits.killAfterMilliseconds)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      // Keeps exitCode at -1 even if the child exited normally just before the signal reached it.
      finished = false;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "jwwmemo did not finish within " << limits.timeoutSeconds << " s";
      finished = false;
      break;
    }
    // Polls each millisecond when the moment of the kill matters, otherwise every 10 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(limits.killAfterMilliseconds ? 1 : 10));
  }
  if (finished && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = TempDir::ReadBytes(outPath);
  result.err = TempDir::ReadBytes(errPath);
  return result;
}

}  // namespace tav1::test
#endif
