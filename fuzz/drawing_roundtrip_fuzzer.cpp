// Whatever loads must save, and what was saved must load again and save to the same bytes:
// the writer's output is a fixed point of load + save. Aborts when it is not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/drawing_slot.h"
#include "format/memory_file.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "round trip broken: %s: %s\n", what, detail.c_str());
  std::abort();
}

// Saves the slot into memory; aborts when the save fails.
std::string SaveOrAbort(jww::DrawingSlot& slot, const char* step) {
  jww::MemoryFile out("fuzz-out.jww");
  if (auto error = slot.SaveTo(out)) Fail(step, error->message);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string firstSave;
  {
    jww::MemoryFile file("fuzz.jww", input);
    jww::DrawingSlot slot;
    if (slot.LoadFrom(file)) return 0;  // not a drawing: the load fuzzer covers that
    firstSave = SaveOrAbort(slot, "first save");
  }
  jww::MemoryFile reread("fuzz-out.jww", firstSave);
  jww::DrawingSlot slot;
  if (auto error = slot.LoadFrom(reread)) Fail("reload of the saved bytes", error->message);
  const std::string secondSave = SaveOrAbort(slot, "second save");
  if (secondSave != firstSave) {
    size_t at = 0;
    while (at < firstSave.size() && at < secondSave.size() && firstSave[at] == secondSave[at]) ++at;
    Fail("second save differs", "first difference at byte " + std::to_string(at) + " of " +
                                    std::to_string(firstSave.size()) + "/" +
                                    std::to_string(secondSave.size()));
  }
  return 0;
}
