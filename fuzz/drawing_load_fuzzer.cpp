// Loads a drawing from arbitrary bytes. A load may fail, but only through its own error
// report: never a crash, a leak, undefined behaviour or an escaping exception.
//
// The same bytes are also read the quick way that adding uses (the header, and the lists
// checked in place): it must come to exactly the load's verdict, failure message included,
// and take the same memo.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "format/drawing_slot.h"
#include "format/memory_file.h"

namespace {

[[noreturn]] void Disagree(const char* what) {
  std::fprintf(stderr, "the quick header read and the full load disagree: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  jww::MemoryFile file("fuzz.jww", bytes);
  jww::DrawingSlot slot;
  const std::optional<jww::DrawingError> loaded = slot.LoadFrom(file);

  jww::MemoryFile again("fuzz.jww", bytes);
  jww::DrawingSlot quick;
  const std::optional<jww::DrawingError> checked = quick.LoadHeaderFrom(again);

  if (loaded.has_value() != checked.has_value()) Disagree("one of them failed");
  if (loaded && loaded->message != checked->message) Disagree("different failures");
  if (!loaded && slot.kiso.m_strMemo != quick.kiso.m_strMemo) Disagree("different memos");
  return 0;
}
