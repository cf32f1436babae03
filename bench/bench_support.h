// What the benchmarks share: a scratch folder under /tmp, counts that an environment
// variable can shrink, drawings written by jwwgen, and the plain file operations (read,
// durable write, durable copy) that the drawing code is measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/drawing_slot.h"
#include "format/file.h"

namespace tav1::bench {

// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the object goes away
// unless TAV1_BENCH_KEEP is set.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path, ending with '/'.
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// The value of the environment variable `name` as a positive number, else `fallback`.
uint64_t EnvNumber(const char* name, uint64_t fallback);

// Runs jwwgen (beside this program, or TAV1_JWWGEN) with `arguments`; aborts on failure.
void RunJwwgen(const std::vector<std::string>& arguments);

// Reads a whole file the plain way: open, read into one buffer, close.
std::string ReadWholeFile(const std::string& path);
uint64_t FileSize(const std::string& path);

// Writes `bytes` the way a drawing is replaced: a temporary file in the target's folder,
// written, flushed to disk (fsync) and renamed over the target, then the folder flushed.
void WriteDurably(const std::string& path, const std::string& bytes);

// Copies a file the same durable way, as a backup copy is made.
void CopyDurably(const std::string& from, const std::string& to);

// The drawing at `path`, loaded whole by `read` (a load, a header-only read...) from the file
// opened as a drawing is; empty when it read, else why not.
std::string ReadDrawing(const std::string& path,
                        const std::function<std::optional<jww::DrawingError>(jww::CFile&)>& read);

// Gives the existing file at `path` new bytes as a rewrite without a backup does, through the
// one protocol of every writer (the lock and journal in the folder's Bak, a new version beside
// the file, flushed, then put in its place): `write` reads the file as it is and writes the
// new bytes, and answers empty or why it could not. Empty when done, else why not.
std::string RewriteDurably(
    const std::string& path,
    const std::function<std::string(jww::CFile& original, jww::CFile& target)>& write);

// Runs this program again with the single argument `flag` and returns the number it prints;
// nullopt when it fails. Memory is measured that way, in a process that holds nothing else.
std::optional<uint64_t> MeasureInFreshProcess(const std::string& flag);

// Peak resident memory of this process so far (VmHWM), in bytes.
uint64_t PeakResidentBytes();
// Current resident memory of this process (VmRSS), in bytes.
uint64_t ResidentBytes();


}  // namespace tav1::bench
