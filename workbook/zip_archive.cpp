/*
 * Reads members of a ZIP archive held in memory, with minizip parsing the archive and inflating
 * the data. The constructor puts the bytes behind a MemoryStream, whose callbacks take the place
 * of file access, and records in m_error why the archive cannot be used; Has and Read test that
 * before touching the handle. Read finds a member, checks its entry, charges the budget and then
 * inflates into the sink, and ReadAll is Read with a sink that appends. The one handle tracks a
 * single current member, so a sink must not start another read on the same archive.
 */
#include "workbook/zip_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace workbook {
namespace {

// More members than any workbook has (a few dozen; hundreds with many sheets and pictures):
// each lookup walks the archive's table of contents, which must stay cheap.
constexpr uint64_t kMaxMembers = 100000;
constexpr size_t kPieceBytes = 64 * 1024;

// minizip's offsets are unsigned on Linux and a signed fpos_t on Windows.
template <typename Offset>
bool IsNegative(Offset offset) {
  // Decided at compile time, so that an unsigned offset is not compared with zero, a test that
  // could never hold.
  if constexpr (std::is_signed_v<Offset>) {
    return offset < 0;
  } else {
    return false;
  }
}

}  // namespace

// minizip reads through these callbacks: one position in the bytes, never past their end.
struct ZipArchive::MemoryStream {
  std::string_view bytes;
  uint64_t position = 0;

  static voidpf ZCALLBACK Open(voidpf opaque, const void* /*name*/, int mode) {
    // The bytes are a read-only view, so a mode that asks for writing is refused. The stream
    // returned here is the handle that the other callbacks receive.
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
    auto* stream = static_cast<MemoryStream*>(opaque);
    stream->position = 0;
    return stream;
  }
  static uLong ZCALLBACK Read(voidpf /*opaque*/, voidpf handle, void* buffer, uLong size) {
    auto* stream = static_cast<MemoryStream*>(handle);
    // With 100 bytes, position 90 and a request for 20, 10 are left: 10 are copied, the position
    // becomes 100 and the next read returns 0.
    const uint64_t left =
        stream->bytes.size() - std::min<uint64_t>(stream->position, stream->bytes.size());
    const uint64_t count = std::min<uint64_t>(left, size);
    if (count > 0) std::memcpy(buffer, stream->bytes.data() + stream->position, count);
    stream->position += count;
    return static_cast<uLong>(count);
  }
  static uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }
  static ZPOS64_T ZCALLBACK Tell(voidpf /*opaque*/, voidpf handle) {
    return static_cast<ZPOS64_T>(static_cast<MemoryStream*>(handle)->position);
  }
  // Offsets come from the archive's own fields: anything before the start or past the end
  // is refused, never wrapped around.
  static long ZCALLBACK Seek(voidpf /*opaque*/, voidpf handle, ZPOS64_T offset, int origin) {
    auto* stream = static_cast<MemoryStream*>(handle);
    if (IsNegative(offset)) return -1;
    const uint64_t distance = static_cast<uint64_t>(offset);
    const uint64_t size = stream->bytes.size();
    uint64_t base = 0;
    switch (origin) {
      case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
      case ZLIB_FILEFUNC_SEEK_CUR:
        base = stream->position;
        break;
      case ZLIB_FILEFUNC_SEEK_END:
        base = size;
        break;
      default:
        return -1;
    }
    // Compared by subtraction because base + distance could wrap around. With 100 bytes and the
    // position at 90, a distance of 10 reaches the end and 11 is refused; from the end only 0
    // passes. A refused seek leaves the position as it was.
    if (base > size || distance > size - base) return -1;
    stream->position = base + distance;
    return 0;
  }
  static int ZCALLBACK Close(voidpf, voidpf) { return 0; }
  static int ZCALLBACK TestError(voidpf, voidpf) { return 0; }
};

ZipArchive::ZipArchive(std::string_view bytes) : m_stream(std::make_unique<MemoryStream>()) {
  m_stream->bytes = bytes;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = &MemoryStream::Open;
  functions.zread_file = &MemoryStream::Read;
  functions.zwrite_file = &MemoryStream::Write;
  functions.ztell64_file = &MemoryStream::Tell;
  functions.zseek64_file = &MemoryStream::Seek;
  functions.zclose_file = &MemoryStream::Close;
  functions.zerror_file = &MemoryStream::TestError;
  // minizip keeps this pointer for as long as the archive is open; the stream is on the heap and
  // owned by m_stream, so its address stays the same.
  functions.opaque = m_stream.get();
  m_zip = unzOpen2_64("memory", &functions);
  if (m_zip == nullptr) {
    m_error = "not a ZIP archive, or one whose table of contents is damaged";
    return;
  }
  unz_global_info64 info{};
  if (unzGetGlobalInfo64(m_zip, &info) != UNZ_OK) {
    m_error = "the ZIP archive's table of contents is damaged";
  } else if (info.number_entry > kMaxMembers) {
    m_error = "the ZIP archive holds " + std::to_string(info.number_entry) +
              " members, more than a workbook has (at most " + std::to_string(kMaxMembers) + ")";
  }
}

ZipArchive::~ZipArchive() {
  // This runs before the members are destroyed, so the stream still exists when minizip calls its
  // Close. An archive refused for its number of members is open too and is closed here.
  if (m_zip != nullptr) unzClose(m_zip);
}

bool ZipArchive::Has(const std::string& name) {
  // An archive that could not be opened thus answers like one without the member; Error() tells
  // the two apart.
  if (m_error) return false;
  return unzLocateFile(m_zip, name.c_str(), 2 /* letter case ignored */) == UNZ_OK;
}

// The sink gets its pieces before the size and checksum are verified, so a caller must discard
// what it took when a reason is returned.
std::optional<std::string> ZipArchive::Read(const std::string& name, uint64_t& budget,
                                            const ZipSink& sink) {
  if (m_error) return m_error;
  const std::string quoted = "\"" + name + "\"";
  if (unzLocateFile(m_zip, name.c_str(), 2) != UNZ_OK) return quoted + " is missing";
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return quoted + ": its entry in the ZIP archive is damaged";
  }
  // Bit 0 of a ZIP entry's flags marks an encrypted member.
  if ((info.flag & 1) != 0) return quoted + " is encrypted";
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
    return quoted + " is compressed by method " + std::to_string(info.compression_method) +
           ", which cannot be read (only stored and deflated members)";
  }
  // The budget is the caller's and can span several reads. From 100 bytes a member of 60 leaves
  // 40; one of 50 is then refused, with the 40 left untouched and OverBudget() true from then on.
  if (info.uncompressed_size > budget) {
    m_overBudget = true;
    return quoted + " would inflate to " + std::to_string(info.uncompressed_size) +
           " bytes, more than the " + std::to_string(budget) +
           " bytes left of what a workbook may hold";
  }
  // Charged before inflating and not given back if the read fails later.
  budget -= info.uncompressed_size;
  if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
    return quoted + ": its entry in the ZIP archive is damaged";
  }
  std::vector<char> buffer(kPieceBytes);
  uint64_t total = 0;
  std::optional<std::string> failure;
  for (;;) {
    const int count = unzReadCurrentFile(m_zip, buffer.data(), static_cast<unsigned>(kPieceBytes));
    if (count < 0) {
      failure = quoted + " is damaged: its compressed data cannot be inflated";
      break;
    }
    if (count == 0) break;
    total += static_cast<uint64_t>(count);
    // The view points into the buffer that the next round overwrites, so the sink must copy what
    // it wants to keep.
    failure = sink(std::string_view(buffer.data(), static_cast<size_t>(count)));
    if (failure) break;
  }
  // Closed on failure as well, so the member does not stay open. minizip compares the CRC-32 here,
  // but only once the whole declared size has been read, so a failure from the loop is returned
  // first.
  const int closed = unzCloseCurrentFile(m_zip);
  if (failure) return failure;
  if (closed == UNZ_CRCERROR) return quoted + " is damaged: its checksum (CRC-32) does not match";
  // Catches a member that ends early, for which the checksum was not compared: one that declares
  // 100 bytes and yields 80 is reported here.
  if (closed != UNZ_OK || total != info.uncompressed_size) {
    return quoted + " is damaged: it inflates to " + std::to_string(total) + " bytes, not the " +
           std::to_string(info.uncompressed_size) + " it declares";
  }
  return std::nullopt;
}

std::optional<std::string> ZipArchive::ReadAll(const std::string& name, uint64_t& budget,
                                               std::string& contents) {
  // Earlier contents are dropped even if the read then fails, and a failure midway leaves the
  // pieces appended so far.
  contents.clear();
  return Read(name, budget, [&](std::string_view piece) -> std::optional<std::string> {
    contents.append(piece);
    return std::nullopt;
  });
}

}  // namespace workbook
