// The platform's file services, the one place where the format and the memo logic touch
// the operating system: opening drawings, replacing them safely, the backup folder and copy.
// Tests put a FileServices of their own in place to inject failures.
#pragma once

#include <memory>
#include <string>

#include "format/file.h"

namespace jww {

// A new file that takes the place of an existing path only when Commit() succeeds.
// The bytes go to a temporary file in the target's folder; Commit() flushes them to disk
// (fsync), gives the temporary file the target's permission bits and renames it over the
// target. Destroying an uncommitted replacement removes the temporary file and leaves the
// target as it was.
class ReplacementFile : public CFile {
 public:
  virtual void Commit() = 0;  // raises CFileException; the target is then unchanged
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  // Opens an existing file for reading only; raises CFileException when it cannot.
  virtual std::unique_ptr<CFile> OpenForReading(const std::string& path) = 0;
  // Starts the safe replacement of `path`; raises CFileException when the temporary file
  // cannot be created.
  virtual std::unique_ptr<ReplacementFile> CreateReplacement(const std::string& path) = 0;
  // Creates one folder; false when it could not be created (also when it already exists).
  virtual bool CreateDirectory(const std::string& path) = 0;
  // Copies a file over `to` (overwriting it), keeping its bytes, permission bits and
  // modification time; the copy itself is flushed to disk. False on any failure.
  virtual bool CopyFile(const std::string& from, const std::string& to) = 0;
  // True when `path` names an existing folder.
  virtual bool IsDirectory(const std::string& path) = 0;

  // The services of this operating system.
  static FileServices& Native();
};

}  // namespace jww
