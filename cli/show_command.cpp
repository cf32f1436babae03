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
  const tav1::MemoLines lines = tav1::SplitMemo(drawing.kiso.m_strMemo);
  nlohmann::json object;
  object["path"] = path;
  object["ok"] = true;
  object["error"] = nullptr;
  object["version"] = drawing.kiso.m_nVersion;
  object["memo"] = Utf8FromSjis(drawing.kiso.m_strMemo);
  object["line1"] = Utf8FromSjis(lines.line1);
  object["line2"] = Utf8FromSjis(lines.line2);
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
      const tav1::MemoLines lines = tav1::SplitMemo(drawing.kiso.m_strMemo);
      std::cout << path << '\t' << Utf8FromSjis(lines.line1) << '\t' << Utf8FromSjis(lines.line2)
                << '\n';
    }
  }
  if (options.json) PrintJson(report);
  return allLoaded ? kExitSuccess : kExitFileFailed;
}

}  // namespace jwwmemo
