// The bytes of whole files, read, compared, measured and written over another file's, in large
// blocks through the platform layer: what a rewrite in place, its recovery and a restore need.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace durable {

platform::Result<std::string> ReadWholeFile(platform::Env& env, const std::string& path);

struct Measure {
  uint64_t size = 0;
  uint32_t crc = 0;  // CRC-32C
};
platform::Result<Measure> MeasureFile(platform::Env& env, const std::string& path);

// Not ok (ioError) when `copy`, read from its beginning, does not hold the bytes of the file at
// `path`.
platform::Status CompareWithFile(platform::Env& env, const std::string& path, platform::File& copy);

// Writes the bytes of the file at `source` over those of the open `target` from its beginning,
// cuts it after them and flushes it: `target` keeps its file and every name it has.
platform::Status WriteOver(platform::Env& env, const std::string& source, platform::File& target);

}  // namespace durable
