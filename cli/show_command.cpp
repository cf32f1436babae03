// `jwwmemo show`: loads each whole drawing and prints its memo lines, version and counts.
#include <iostream>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "cli/sjis_text.h"
#include "format/drawing_slot.h"
#include "format/file_services.h"
#include "memo/memo_lines.h"

namespace jwwmemo {
namespace {

nlohmann::json FailedFileJson(const std::string& path, const std::string& error) {
  nlohmann::json object;
  object["path"] = path;
  object["ok"] = false;
  object["error"] = error;
  for (const char* key : {"version", "memo", "line1", "line2", "entities", "blocks"}) {
    object[key] = nullptr;
  }
  return object;
}

nlohmann::json LoadedFileJson(const std::string& path, const jww::DrawingSlot& drawing) {
  const std::string memo = Utf8FromArchiveString(drawing.kiso.m_strMemo);
  const tav1::MemoLines lines = tav1::SplitMemo(memo);
  nlohmann::json object;
  object["path"] = path;
  object["ok"] = true;
  object["error"] = nullptr;
  object["version"] = drawing.kiso.m_nVersion;
  object["memo"] = memo;
  object["line1"] = lines.line1;
  object["line2"] = lines.line2;
  object["entities"] = drawing.entityList.GetCount();
  object["blocks"] = drawing.blockList.GetCount();
  return object;
}

}  // namespace

int RunShow(const ShowOptions& options) {
  jww::DrawingSlot drawing;
  nlohmann::json report = nlohmann::json::array();
  bool allLoaded = true;
  for (const std::string& path : options.files) {
    if (std::optional<jww::DrawingError> failure =
            drawing.Load(path, jww::FileServices::Native())) {
      allLoaded = false;
      ReportFileFailure(path, failure->message);
      if (options.json) report.push_back(FailedFileJson(path, failure->message));
      continue;
    }
    if (options.json) {
      report.push_back(LoadedFileJson(path, drawing));
    } else {
      // CR LF never occurs inside a character of Shift_JIS or of UTF-8, so the memo splits
      // the same way after its conversion.
      const tav1::MemoLines lines = tav1::SplitMemo(Utf8FromArchiveString(drawing.kiso.m_strMemo));
      std::cout << path << '\t' << lines.line1 << '\t' << lines.line2 << '\n';
    }
  }
  if (options.json) PrintJson(report);
  return allLoaded ? kExitSuccess : kExitFileFailed;
}

}  // namespace jwwmemo
