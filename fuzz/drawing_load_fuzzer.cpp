// Loads a drawing from arbitrary bytes. A load may fail, but only through its own error
// report: never a crash, a leak, undefined behaviour or an escaping exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/drawing_slot.h"
#include "format/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jww::MemoryFile file("fuzz.jww", std::string_view(reinterpret_cast<const char*>(data), size));
  jww::DrawingSlot slot;
  (void)slot.LoadFrom(file);
  return 0;
}
