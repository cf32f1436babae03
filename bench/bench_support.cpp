/*
 * Gives the benchmarks their scratch folders, plain file operations, child processes and memory
 * readings. Both durable writers go through ReplaceDurably, while RewriteDurably drives a
 * durable::Change through its batch, step by step. The plain file helpers mostly end the program
 * through Die when a system call fails; MeasureInFreshProcess, ReadDrawing and RewriteDurably
 * report failure to their caller instead.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "durable/batch.h"
#include "durable/run.h"
#include "memo/drawing_file.h"
#include "platform/env.h"

namespace tav1::bench {

namespace {

// Prints errno, so it must be called straight after the failing call. std::exit still destroys
// static objects, so a scratch folder held by a finished static is cleaned up.
[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

// write may take fewer bytes than asked: if 4 of 10 are taken, the next round starts 4 bytes on
// with 6 left.
void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // Nothing was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      Die("write " + path);
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

// A rename becomes durable once its folder is flushed, as the native services do it.
void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path, which stands for the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Die("open folder of " + path);
  ::fsync(fd);
  ::close(fd);
}

// Writes `size` bytes to a temporary file beside `path`, flushes it and renames it over
// `path`, then flushes the folder.
void ReplaceDurably(const std::string& path, const char* data, size_t size) {
  // Kept beside the target because rename cannot cross file systems.
  const std::string temporary = path + ".bench-tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Die("create " + temporary);
  WriteAll(fd, data, size, temporary);
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete contents.
  if (::fsync(fd) != 0) Die("fsync " + temporary);
  if (::close(fd) != 0) Die("close " + temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0) Die("rename " + temporary);
  SyncFolderOf(path);
}

// `field` includes the colon. For a line holding "VmRSS:" and then 1234 kB, strtoull skips the
// blanks, stops after the digits and the result is 1234 * 1024 = 1263616. A missing field or an
// unreadable file gives 0.
uint64_t StatusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) {
      return std::strtoull(line.c_str() + length, nullptr, 10) * 1024;  // the value is in kB
    }
  }
  return 0;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's inside `pattern` itself, which then holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) Die("mkdtemp " + pattern);
  m_path = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
  // Being set is enough, even to an empty value.
  if (std::getenv("TAV1_BENCH_KEEP")) {
    std::fprintf(stderr, "bench: kept %s\n", m_path.c_str());
    return;
  }
  // With an error code remove_all reports a failed removal without throwing, as an exception
  // leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  const uint64_t value = std::strtoull(text, nullptr, 10);
  // Text without a leading number parses as 0, so "abc" and "0" both give the fallback.
  return value > 0 ? value : fallback;
}

void RunJwwgen(const std::vector<std::string>& arguments) {
  std::string program;
  if (const char* given = std::getenv("TAV1_JWWGEN")) {
    program = given;
  } else {
    program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "jwwgen").string();
  }
  std::vector<char*> argv;
  argv.push_back(program.data());
  // execv wants writable strings, so the arguments are copied. The copies are complete before
  // their addresses are taken, and they live until the child has started.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) Die("fork");
  // execv returns only on failure. _exit then skips the exit handlers and static destructors
  // inherited from the parent, which could remove the parent's scratch folder.
  if (child == 0) {
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "bench: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) < 0) Die("waitpid");
  // Death by a signal counts as failure too, as does the 127 of a program that could not be
  // started.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench: %s failed (status %d)\n", program.c_str(), status);
    std::exit(2);
  }
}

std::string ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Die("open " + path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) Die("fstat " + path);
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  // A read may return less than asked, so it goes on until the size seen by fstat is reached. If
  // the file has shrunk since, read returns 0 and the buffer is trimmed to what arrived.
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Die("read " + path);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  ::close(fd);
  return bytes;
}

uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

void WriteDurably(const std::string& path, const std::string& bytes) {
  ReplaceDurably(path, bytes.data(), bytes.size());
}

void CopyDurably(const std::string& from, const std::string& to) {
  const std::string bytes = ReadWholeFile(from);
  ReplaceDurably(to, bytes.data(), bytes.size());
}

std::optional<uint64_t> MeasureInFreshProcess(const std::string& flag) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return std::nullopt;
  }
  // The child's standard output becomes the pipe, so the number it prints arrives in the parent.
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::execl(program.c_str(), program.c_str(), flag.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // The parent's own write end had to be closed first, or the read would wait forever for a child
  // that ended without printing. One byte of the buffer is held back so that the text stays
  // null-terminated.
  char answer[64] = {};
  const ssize_t got = ::read(pipeEnds[0], answer, sizeof answer - 1);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // An answer counts only together with a clean exit; a number printed before a failure is
  // dropped.
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return std::strtoull(answer, nullptr, 10);
}

uint64_t PeakResidentBytes() { return StatusField("VmHWM:"); }
uint64_t ResidentBytes() { return StatusField("VmRSS:"); }


std::string ReadDrawing(const std::string& path,
                        const std::function<std::optional<jww::DrawingError>(jww::CFile&)>& read) {
  const std::optional<jww::DrawingError> failure = WithDrawingFile(platform::Env::Native(), path, read);
  return failure ? failure->message : std::string();
}

std::string RewriteDurably(
    const std::string& path,
    const std::function<std::string(jww::CFile& original, jww::CFile& target)>& write) {
  platform::Env& env = platform::Env::Native();
  // The batch is built on the run and, being declared later, is destroyed before it.
  durable::Run run(env);
  durable::Batch batch(run);
  // For "a/b.jww" the folder is "a/Bak" and the backup name "a/Bak/b.jww".
  const std::string backupFolder = std::filesystem::path(path).parent_path().string() + "/Bak";
  platform::Result<durable::Change*> added =
      batch.Add(path, backupFolder, backupFolder + "/" + std::filesystem::path(path).filename().string(),
                false);
  if (!added) return added.GetStatus().Message();
  durable::Change& change = **added;
  batch.Record();
  if (platform::Status opened = change.Open(); !opened.IsOk()) return opened.Message();
  if (platform::Status planned = change.Plan(); !planned.IsOk()) return planned.Message();
  platform::Result<platform::File*> target = change.NewVersion();
  if (!target) return target.GetStatus().Message();
  DrawingFile original(change.Original(), path, change.OriginalInfo().size);
  DrawingFile out(**target, path, 0);
  if (std::string failure = write(original, out); !failure.empty()) {
    // A failed `write` ends the change here, before Prepare and the sync, and its message goes
    // both into the outcome and to the caller.
    change.Abandon(durable::ChangeOutcome::Kind::notWritten,
                   platform::Status::Error(platform::Status::ioError, failure));
    return failure;
  }
  if (platform::Status prepared = change.Prepare(); !prepared.IsOk()) return prepared.Message();
  batch.StartSync();
  batch.Finish();
  // StartSync and Finish give no result here, so success is read from the change's outcome, after
  // Finish.
  if (change.Outcome().kind != durable::ChangeOutcome::Kind::written) {
    return change.Outcome().status.Message();
  }
  return {};
}

}  // namespace tav1::bench
