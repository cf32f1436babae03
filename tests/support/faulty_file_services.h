// FaultyFileServices: the native file services with failures switched in on demand (the Nth
// write, the write that reaches a byte offset, the commit, the Nth read, memory running out at
// the Nth read, the backup folder, the copy), and a count of what went through, so tests can
// fail every step of a save or a load in turn and check what is left on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/file_services.h"

namespace tav1::test {

class FaultyFileServices : public jww::FileServices {
 public:
  // Which step of Commit() is refused. Both leave the target untouched, as a failed flush or
  // a failed rename would: the inner replacement is dropped uncommitted.
  enum class CommitStep { flush, rename };

  // The failures to inject; every field is off by default. Counts start at 1 and run across
  // all files opened through these services since the last Reset().
  struct Faults {
    std::optional<size_t> failWriteCall;      // the Nth Write() of any replacement file
    std::optional<uint64_t> failWriteAtByte;  // the write covering this offset of its file:
                                              // the bytes before it are written, then it fails
    std::optional<CommitStep> failCommit;     // every Commit()
    bool failCreateReplacement = false;       // every CreateReplacement()
    std::optional<size_t> failReadCall;       // the Nth Read() of any file opened for reading
    bool failOpenForReading = false;          // every OpenForReading()
    bool failCreateDirectory = false;         // every CreateDirectory(): nothing is created
    bool failCopyFile = false;                // every CopyFile(): nothing is copied
    std::vector<size_t> failCopyFileCalls;    // these CopyFile() calls: nothing is copied
    // The Nth Read() raises std::bad_alloc, as memory running out in the middle of a load.
    std::optional<size_t> outOfMemoryAtReadCall;
  };

  // What went through the services (counted also while no fault is set).
  struct Counts {
    size_t writeCalls = 0;
    uint64_t bytesWritten = 0;  // bytes that reached replacement files
    size_t commits = 0;         // successful commits
    size_t readCalls = 0;
    size_t opensForReading = 0;
    size_t createDirectoryCalls = 0;
    size_t copyFileCalls = 0;
    std::vector<std::string> injected;  // one line per fault that fired, e.g. "write 3"
  };

  explicit FaultyFileServices(jww::FileServices& inner = jww::FileServices::Native());

  Faults faults;
  const Counts& counts() const { return m_counts; }
  // Clears the counts (the faults stay as they are).
  void ResetCounts() { m_counts = Counts{}; }

  std::unique_ptr<jww::CFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<jww::ReplacementFile> CreateReplacement(const std::string& path) override;
  bool CreateDirectory(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool IsDirectory(const std::string& path) override;

 private:
  class FaultyReader;
  class FaultyReplacement;

  jww::FileServices& m_inner;
  Counts m_counts;
};

}  // namespace tav1::test
