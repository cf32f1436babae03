// The failures raised by the archive and the file layer. Each carries its cause and,
// where it is known, the byte offset in the file at which the failing item began.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace jww {

// Base of every failure the archive or a file can raise; the drawing load and save
// catch this one family.
class CException : public std::exception {
 public:
  explicit CException(std::string message) : m_message(std::move(message)) {}
  // A one-line description without the file name, e.g. "unexpected end of file at byte 4137".
  const char* what() const noexcept override { return m_message.c_str(); }

 private:
  std::string m_message;
};

class CArchiveException : public CException {
 public:
  enum Cause : int {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };

  // `fileName` is empty where the failure carries no path (end of file).
  CArchiveException(Cause cause, std::string fileName, std::optional<uint64_t> offset,
                    std::string message)
      : CException(std::move(message)),
        m_cause(cause),
        m_strFileName(std::move(fileName)),
        m_offset(offset) {}

  Cause m_cause;
  std::string m_strFileName;
  std::optional<uint64_t> m_offset;
};

class CMemoryException : public CException {
 public:
  CMemoryException() : CException("out of memory") {}
  explicit CMemoryException(std::string message) : CException(std::move(message)) {}
};

class CNotSupportedException : public CException {
 public:
  explicit CNotSupportedException(std::string message) : CException(std::move(message)) {}
};

class CFileException : public CException {
 public:
  enum Cause : int {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  CFileException(Cause cause, int osError, std::string fileName, std::string message)
      : CException(std::move(message)),
        m_cause(cause),
        m_lOsError(osError),
        m_strFileName(std::move(fileName)) {}

  Cause m_cause;
  int m_lOsError;  // errno on this platform, 0 when none applies
  std::string m_strFileName;
};

}  // namespace jww
