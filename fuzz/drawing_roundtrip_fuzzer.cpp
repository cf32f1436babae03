// Whatever loads must save, and what was saved must load again and save to the same bytes:
// the writer's output is a fixed point of load + save. A new memo must change the memo
// string and no other byte. Aborts when any of this fails.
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

// The record of a string as the writer lays it out: the 16-bit marker for text kept as
// units, the shortest length prefix (in bytes or units), the bytes.
std::string StringRecord(const jww::ArchiveString& text) {
  std::string record = text.IsUtf16() ? "\xFF\xFE\xFF" : "";
  const auto appendLittleEndian = [&record](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) record += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const size_t length = text.Length();
  if (length < 255) {
    appendLittleEndian(length, 1);
  } else if (length < 65534) {
    record += '\xFF';
    appendLittleEndian(length, 2);
  } else {
    record += "\xFF\xFF\xFF";
    appendLittleEndian(length, 4);
  }
  return record + text.StoredBytes();
}

// The memo string follows the 8-byte magic and the version DWORD.
constexpr size_t kMemoOffset = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string firstSave;
  {
    jww::MemoryFile file("fuzz.jww", input);
    jww::DrawingSlot slot;
    if (slot.LoadFrom(file)) return 0;  // not a drawing: the load fuzzer covers that
    firstSave = SaveOrAbort(slot, "first save");

    // A new memo changes the memo string and nothing else, whatever its length.
    const std::string oldRecord = StringRecord(slot.kiso.m_strMemo);
    if (firstSave.compare(kMemoOffset, oldRecord.size(), oldRecord) != 0) {
      Fail("memo record", "not where the header keeps it");
    }
    const jww::ArchiveString& memo = slot.kiso.m_strMemo;
    const std::string newMemo = !memo.IsUtf16() && memo.Length() < 300
                                    ? std::string(300, 'n') + "\r\n" + memo.Sjis()
                                    : std::string("short\r\nmemo");
    slot.kiso.m_strMemo = newMemo;
    const std::string edited = SaveOrAbort(slot, "save with a new memo");
    if (edited != firstSave.substr(0, kMemoOffset) + StringRecord(newMemo) +
                      firstSave.substr(kMemoOffset + oldRecord.size())) {
      Fail("save with a new memo", "bytes other than the memo changed");
    }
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
