// The rewrite of a memo by splicing and the full load and save give the same bytes: whatever
// the splice writes must be exactly what Load, a new memo and Save write, and a drawing the
// splice writes must load. A header that the splice's read refuses must fail the full load
// too. The header-only read that `show` and adding use, which checks the lists block by
// block or over the whole file in memory, must come to the full load's verdict with its
// message, memo and counts. Aborts when any of this fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "format/drawing_slot.h"
#include "format/memory_file.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "splice broken: %s: %s\n", what, detail.c_str());
  std::abort();
}

constexpr char kPath[] = "fuzz.jww";

// The header-only read's verdict, memo and counts must be the full load's.
void ExpectTheLoadsVerdict(const char* which, const std::optional<jww::DrawingError>& fullError,
                           const jww::DrawingSlot& full,
                           const std::optional<jww::DrawingError>& quickError,
                           const jww::DrawingSlot& quick) {
  if (fullError.has_value() != quickError.has_value() ||
      (fullError && (fullError->kind != quickError->kind ||
                     fullError->message != quickError->message))) {
    Fail(which, "verdict differs from the load's: " +
                    (fullError ? fullError->message : std::string("loads")) + " / " +
                    (quickError ? quickError->message : "loads"));
  }
  if (!fullError && (!(quick.kiso.m_strMemo == full.kiso.m_strMemo) ||
                     quick.EntityCount() != full.entityList.GetCount() ||
                     quick.BlockCount() != full.blockList.GetCount())) {
    Fail(which, "memo or counts differ from the load's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string newMemo = "\x90\x56\r\nmemo";  // 新 CR LF memo

  // Kept from one input to the next, as a run over many drawings keeps them.
  static jww::DrawingSlot full;
  static jww::DrawingSlot slot;
  static jww::DrawingSlot quick;
  std::optional<std::string> fullBytes;
  {
    jww::MemoryFile file(kPath, std::string_view(input));
    const std::optional<jww::DrawingError> fullError = full.LoadFrom(file);
    jww::MemoryFile inBlocks(kPath, std::string_view(input));
    ExpectTheLoadsVerdict("header-only read", fullError, full, quick.LoadHeader(inBlocks), quick);
    jww::MemoryFile whole(kPath, std::string_view(input));
    ExpectTheLoadsVerdict("header-only read in memory", fullError, full,
                          quick.LoadHeaderFrom(whole), quick);
    if (!fullError) {
      full.kiso.m_strMemo = newMemo;
      jww::MemoryFile saved(kPath);
      if (auto error = full.SaveTo(saved)) Fail("full save", error->message);
      fullBytes = saved.Bytes();
    }
  }

  jww::MemoryFile source(kPath, std::string_view(input));
  if (auto error = slot.LoadForRewrite(source)) {
    if (fullBytes) Fail("read for a rewrite", "refused a drawing that loads: " + error->message);
    return 0;
  }
  if (!slot.CanSplice()) return 0;
  slot.kiso.m_strMemo = newMemo;
  jww::MemoryFile target(kPath);
  const jww::DrawingSlot::SpliceResult splice = slot.SpliceInto(source, target);
  if (splice.kind != jww::DrawingSlot::SpliceResult::written) {
    if (splice.kind != jww::DrawingSlot::SpliceResult::notVouched) {
      Fail("splice", "failed in memory: " + splice.message);
    }
    return 0;
  }
  if (!fullBytes) Fail("splice", "wrote a drawing that does not load");
  const std::string& spliced = target.Bytes();
  if (spliced != *fullBytes) {
    size_t at = 0;
    while (at < spliced.size() && at < fullBytes->size() && spliced[at] == (*fullBytes)[at]) ++at;
    Fail("splice", "bytes differ from the save's at byte " + std::to_string(at) + " of " +
                       std::to_string(spliced.size()) + "/" + std::to_string(fullBytes->size()));
  }
  return 0;
}
