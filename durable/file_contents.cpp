/*
 * Reads, measures, compares and overwrites whole files through one block loop, so that memory
 * stays bounded except where the whole content is returned. The loop opens the file by path and
 * hands each block to a callback, whose failure ends the pass and becomes the result. Comparing
 * and overwriting also take an already open file, which they rewind first and then move through in
 * step with the blocks.
 */
#include "durable/file_contents.h"

#include <cstring>
#include <memory>

#include "durable/coding.h"

namespace durable {

using platform::File;
using platform::Result;
using platform::Status;

namespace {

constexpr size_t kChunk = size_t{1} << 20;

// A block for reading, never cleared: clearing a megabyte costs more than reading a small file.
class Chunk {
 public:
  Chunk() : m_bytes(new char[kChunk]) {}
  char* Data() { return m_bytes.get(); }
  static constexpr size_t Size() { return kChunk; }

 private:
  std::unique_ptr<char[]> m_bytes;
};

// Reads the file at `path` block by block, handing each to `take`, which stops by not being ok.
template <typename Take>
Status ForEachBlock(platform::Env& env, const std::string& path, Take&& take) {
  Result<std::unique_ptr<File>> file = env.OpenForReading(path);
  if (!file) return file.GetStatus().WithContext(path);
  Chunk chunk;
  for (;;) {
    Result<size_t> got = (*file)->Read(chunk.Data(), Chunk::Size());
    if (!got) return got.GetStatus().WithContext(path);
    if (Status taken = take(std::string_view(chunk.Data(), *got)); !taken.IsOk()) return taken;
    if (*got < Chunk::Size()) return Status::Ok();
  }
}

}  // namespace

Result<std::string> ReadWholeFile(platform::Env& env, const std::string& path) {
  std::string bytes;
  Status read = ForEachBlock(env, path, [&](std::string_view block) {
    bytes.append(block);
    return Status::Ok();
  });
  if (!read.IsOk()) return read;
  return bytes;
}

Result<Measure> MeasureFile(platform::Env& env, const std::string& path) {
  Measure measure;
  Status read = ForEachBlock(env, path, [&](std::string_view block) {
    // The running checksum is fed back in, so the result does not depend on where blocks end.
    measure.crc = coding::Crc32c(block, measure.crc);
    measure.size += block.size();
    return Status::Ok();
  });
  if (!read.IsOk()) return read;
  return measure;
}

Status CompareWithFile(platform::Env& env, const std::string& path, File& copy) {
  if (Status rewound = copy.SeekTo(0); !rewound.IsOk()) return rewound;
  const Status differs = Status::Error(Status::ioError, "the copy differs from " + path);
  Chunk other;
  Status compared = ForEachBlock(env, path, [&](std::string_view block) {
    if (block.empty()) return Status::Ok();
    Result<size_t> got = copy.Read(other.Data(), block.size());
    if (!got) return got.GetStatus();
    if (*got != block.size() || std::memcmp(other.Data(), block.data(), block.size()) != 0) {
      return differs;
    }
    return Status::Ok();
  });
  if (!compared.IsOk()) return compared;
  // And nothing more in the copy.
  char extra;
  Result<size_t> got = copy.Read(&extra, 1);
  if (!got) return got.GetStatus();
  return *got == 0 ? Status::Ok() : differs;
}

// Rewrites `target` within its own file, keeping its identity. A failure midway can leave new
// bytes followed by old ones; `source` is only read, so the call can be repeated from the start.
Status WriteOver(platform::Env& env, const std::string& source, File& target) {
  if (Status rewound = target.SeekTo(0); !rewound.IsOk()) return rewound;
  uint64_t size = 0;
  Status written = ForEachBlock(env, source, [&](std::string_view block) {
    size += block.size();
    return target.Write(block.data(), block.size());
  });
  if (!written.IsOk()) return written;
  // Cuts off the old tail: 4 new bytes over 10 old ones would otherwise leave 6 behind. The flush
  // comes last so that it covers the new length too.
  if (Status cut = target.Truncate(size); !cut.IsOk()) return cut;
  return target.Sync();
}

}  // namespace durable
