// `jwwmemo check`: loads each drawing, saves it into memory and compares the saved bytes with
// the file's, to show whether the tool would rewrite the file exactly as it is.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "cli/commands.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/progress.h"
#include "format/drawing_slot.h"
#include "format/exceptions.h"
#include "format/file_services.h"
#include "format/memory_file.h"

namespace jwwmemo {
namespace {

struct CheckResult {
  std::string path;
  std::optional<std::string> error;         // why the file could not be read or saved
  std::optional<uint64_t> firstDifference;  // set when the bytes differ
  uint64_t fileLength = 0;
  uint64_t savedLength = 0;
};

// The whole file, read through the platform's file services; raises CFileException.
std::string ReadWholeFile(const std::string& path) {
  std::unique_ptr<jww::CFile> file = jww::FileServices::Native().OpenForReading(path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const size_t count = file->Read(buffer, sizeof buffer);
    bytes.append(buffer, count);
    if (count < sizeof buffer) break;
  }
  file->Close();
  return bytes;
}

// The offset of the first byte that differs; when one is a prefix of the other, the length of
// the shorter. Nothing when both are equal.
std::optional<uint64_t> FirstDifference(const std::string& a, const std::string& b) {
  const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (inA == a.end() && inB == b.end()) return std::nullopt;
  return static_cast<uint64_t>(inA - a.begin());
}

CheckResult CheckFileBytes(jww::DrawingSlot& drawing, const std::string& path) {
  CheckResult result;
  result.path = path;
  std::string original;
  try {
    original = ReadWholeFile(path);
  } catch (const jww::CException& failure) {
    result.error = failure.what();
    return result;
  }
  result.fileLength = original.size();

  // The loading file takes over the bytes: a large drawing is held once, not twice.
  jww::MemoryFile source(path, std::move(original));
  if (std::optional<jww::DrawingError> failure = drawing.LoadFrom(source)) {
    result.error = failure->message;
    return result;
  }
  jww::MemoryFile saved(path);
  if (std::optional<jww::DrawingError> failure = drawing.SaveTo(saved)) {
    result.error = failure->message;
    return result;
  }
  result.savedLength = saved.Bytes().size();
  result.firstDifference = FirstDifference(source.Bytes(), saved.Bytes());
  return result;
}

// The file's bytes, the drawing and its saved bytes are held at once: a drawing too large for
// the memory left fails on its own, and the next file is checked as usual.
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
    std::cout << result.path << ": identical\n";
  } else {
    std::cout << result.path << ": differs at byte " << *result.firstDifference;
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
  bool allIdentical = true;
  Progress progress(!options.json);
  for (size_t i = 0; i < options.files.size(); ++i) {
    const std::string& path = options.files[i];
    progress.Step(i, options.files.size(), path);
    const CheckResult result = CheckFile(drawing, path);
    progress.Clear();
    allIdentical = allIdentical && !result.error && !result.firstDifference;
    if (options.json) {
      if (result.error) ReportFileFailure(result.path, *result.error);
      report.push_back(ToJson(result));
    } else {
      PrintText(result);
    }
  }
  if (options.json) PrintJson(report);
  return allIdentical ? kExitSuccess : kExitFileFailed;
}

}  // namespace jwwmemo
