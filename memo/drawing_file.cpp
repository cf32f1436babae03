/*
 * Carries the codec's reads, writes and rewinds to a platform file and turns a failed status into
 * the exception the codec expects, with the system's error number and the drawing's name.
 */
#include "memo/drawing_file.h"

#include "format/exceptions.h"

namespace tav1 {
namespace {

jww::CFileException::Cause CauseOf(const platform::Status& status) {
  switch (status.GetKind()) {
    case platform::Status::notFound:
      return jww::CFileException::fileNotFound;
    case platform::Status::accessDenied:
    case platform::Status::notRegular:
      return jww::CFileException::accessDenied;
    case platform::Status::inUse:
      return jww::CFileException::sharingViolation;
    case platform::Status::diskFull:
      return jww::CFileException::diskFull;
    // Kinds without a counterpart end as hardIO, so a failure still throws.
    default:
      return jww::CFileException::hardIO;
  }
}

[[noreturn]] void Raise(const platform::Status& status, const std::string& name) {
  throw jww::CFileException(CauseOf(status), status.OsError(), name, status.Message());
}

}  // namespace

// The file is held by reference and must outlive this object. The length is a snapshot that Write
// does not advance.
DrawingFile::DrawingFile(platform::File& file, std::string name, uint64_t length)
    : m_file(file), m_name(std::move(name)), m_length(length) {}

size_t DrawingFile::Read(void* buffer, size_t count) {
  platform::Result<size_t> got = m_file.Read(buffer, count);
  if (!got) Raise(got.GetStatus(), m_name);
  return *got;
}

void DrawingFile::Write(const void* buffer, size_t count) {
  if (platform::Status written = m_file.Write(buffer, count); !written.IsOk()) Raise(written, m_name);
}

void DrawingFile::SeekToBegin() {
  if (platform::Status rewound = m_file.SeekTo(0); !rewound.IsOk()) Raise(rewound, m_name);
}

}  // namespace tav1
