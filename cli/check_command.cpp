// `jwwmemo check`: loads each drawing, saves it and compares the saved bytes with the file's
// as they are written, to show whether the tool would rewrite the file exactly as it is.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/escaped_text.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/progress.h"
#include "format/drawing_slot.h"
#include "format/exceptions.h"
#include "memo/drawing_file.h"
#include "platform/env.h"

namespace jwwmemo {
namespace {

struct CheckResult {
  std::string path;
  std::optional<std::string> error;         // why the file could not be read or saved
  std::optional<uint64_t> firstDifference;  // set when the bytes differ
  uint64_t fileLength = 0;
  uint64_t savedLength = 0;
};

// Takes the bytes a save writes and compares them with a file's as they come, so that a
// drawing is checked without its file's bytes or its saved bytes held in memory.
class ComparingFile final : public jww::CFile {
 public:
  explicit ComparingFile(jww::CFile& reference) : m_reference(reference) {}

  size_t Read(void*, size_t) override {
    throw jww::CNotSupportedException("read from the comparison of a save");
  }

  void Write(const void* buffer, size_t count) override {
    const char* bytes = static_cast<const char*>(buffer);
    m_written += count;
    while (count > 0 && !m_difference) {
      const size_t chunk = std::min(count, kChunkBytes);
      m_chunk.resize(kChunkBytes);
      const size_t got = m_reference.Read(m_chunk.data(), chunk);
      const size_t same = static_cast<size_t>(
          std::mismatch(bytes, bytes + got, m_chunk.data()).first - bytes);
      if (same < chunk) m_difference = m_compared + same;
      m_compared += chunk;
      bytes += chunk;
      count -= chunk;
    }
  }

  uint64_t GetLength() const override { return m_written; }
  void Close() override {}
  const std::string& GetFilePath() const override { return m_reference.GetFilePath(); }

  // After the save: where the saved bytes first differ from the file's (the length of the
  // shorter when one is a prefix of the other); nothing when both are equal.
  std::optional<uint64_t> FirstDifference() {
    if (!m_difference) {
      char next;
      if (m_reference.Read(&next, 1) == 1) m_difference = m_compared;
    }
    return m_difference;
  }
  uint64_t FileLength() const { return m_reference.GetLength(); }

 private:
  static constexpr size_t kChunkBytes = size_t{1} << 17;

  jww::CFile& m_reference;
  std::vector<char> m_chunk;
  uint64_t m_written = 0;
  uint64_t m_compared = 0;
  std::optional<uint64_t> m_difference;
};

CheckResult CheckFileBytes(jww::DrawingSlot& drawing, const std::string& path) {
  CheckResult result;
  result.path = path;
  platform::Env& env = platform::Env::Native();
  if (std::optional<jww::DrawingError> failure = tav1::WithDrawingFile(
          env, path, [&](jww::CFile& file) { return drawing.LoadFrom(file); })) {
    result.error = failure->message;
    return result;
  }
  // The file read again, as the save's bytes come.
  const std::optional<jww::DrawingError> compared =
      tav1::WithDrawingFile(env, path, [&](jww::CFile& reference) -> std::optional<jww::DrawingError> {
        ComparingFile saved(reference);
        try {
          if (std::optional<jww::DrawingError> failure = drawing.SaveTo(saved)) return failure;
          result.firstDifference = saved.FirstDifference();
        } catch (const jww::CException& failure) {
          // Reading the file again failed.
          return jww::DrawingError{jww::DrawingError::readFailed, failure.what()};
        }
        result.fileLength = saved.FileLength();
        result.savedLength = saved.GetLength();
        return std::nullopt;
      });
  if (compared) result.error = compared->message;
  return result;
}

// A drawing too large for the memory left fails on its own, and the next file is checked as
// usual.
CheckResult CheckFile(jww::DrawingSlot& drawing, const std::string& path) {
  try {
    return CheckFileBytes(drawing, path);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  CheckResult result;
  result.path = path;
  result.error = "out of memory while checking the drawing";
  return result;
}

void PrintText(const CheckResult& result) {
  if (result.error) {
    ReportFileFailure(result.path, *result.error);
  } else if (!result.firstDifference) {
    std::cout << Escaped(result.path) << ": identical\n";
  } else {
    std::cout << Escaped(result.path) << ": differs at byte " << *result.firstDifference;
    if (result.fileLength != result.savedLength) {
      std::cout << " (file " << result.fileLength << " bytes, saved " << result.savedLength
                << " bytes)";
    }
    std::cout << '\n';
  }
}

nlohmann::json ToJson(const CheckResult& result) {
  nlohmann::json object;
  PutPath(object, result.path);
  object["ok"] = !result.error.has_value();
  object["identical"] = !result.error && !result.firstDifference;
  object["first_difference"] =
      result.firstDifference ? nlohmann::json(*result.firstDifference) : nlohmann::json(nullptr);
  object["error"] = StringOrNull(result.error);
  return object;
}

}  // namespace

int RunCheck(const CheckOptions& options) {
  jww::DrawingSlot drawing;
  nlohmann::json report = nlohmann::json::array();
  size_t identical = 0;
  size_t failed = 0;
  Progress progress(!options.json, "checking");
  for (size_t i = 0; i < options.files.size(); ++i) {
    const std::string& path = options.files[i];
    progress.Step(i, options.files.size(), path);
    CheckResult result;
    if (const auto unlisted = options.unlisted.find(i); unlisted != options.unlisted.end()) {
      result.path = path;
      result.error = unlisted->second;
    } else {
      result = CheckFile(drawing, path);
    }
    progress.Clear();
    if (result.error) {
      ++failed;
    } else if (!result.firstDifference) {
      ++identical;
    }
    if (options.json) {
      if (result.error) ReportFileFailure(result.path, *result.error);
      report.push_back(ToJson(result));
    } else {
      PrintText(result);
    }
  }
  if (options.json) {
    PrintJson(report);
  } else {
    const size_t total = options.files.size();
    std::cout << total << (total == 1 ? " drawing: " : " drawings: ") << identical
              << " identical, " << total - identical - failed << " different, " << failed
              << " failed\n";
  }
  return identical == options.files.size() ? kExitSuccess : kExitFileFailed;
}

}  // namespace jwwmemo
