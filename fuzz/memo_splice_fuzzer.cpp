// The rewrite of a memo by splicing and the full load and save give the same bytes: whatever
// the splice writes must be exactly what Load, a new memo and Save write, and a drawing the
// splice writes must load. A header that the splice's read refuses must fail the full load
// too. The header-only read that `show` and adding use, which checks the lists block by
// block, must come to the full load's verdict with its message, memo and counts. Aborts when
// any of this fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "format/drawing_slot.h"
#include "format/exceptions.h"
#include "format/file_services.h"
#include "format/memory_file.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "splice broken: %s: %s\n", what, detail.c_str());
  std::abort();
}

constexpr char kPath[] = "fuzz.jww";

// One file in memory behind the file services the splice uses; the replacement's bytes are
// collected and become the file's at Commit().
class MemoryFileServices final : public jww::FileServices {
 public:
  explicit MemoryFileServices(std::string bytes) : m_bytes(std::move(bytes)) {}

  const std::string& Bytes() const { return m_bytes; }

  std::unique_ptr<jww::CFile> OpenForReading(const std::string& path) override {
    return std::make_unique<jww::MemoryFile>(path, std::string_view(m_bytes));
  }
  std::unique_ptr<jww::ReplacementFile> CreateReplacement(const std::string& path,
                                                          const jww::ReplaceOptions&) override {
    return std::make_unique<Replacement>(path, m_bytes);
  }
  jww::FileStatus CreateDirectory(const std::string&) override { return Unsupported(); }
  jww::FileStatus CopyFile(const std::string&, const std::string&,
                           const std::optional<jww::FileIdentity>&) override {
    return Unsupported();
  }
  bool IsDirectory(const std::string&) override { return false; }
  jww::FileStatus Inspect(const std::string&, jww::FileInfo&) override { return Unsupported(); }
  jww::FileStatus PlanRewrite(const std::string&, jww::RewritePlan&) override {
    return Unsupported();
  }
  jww::FileStatus CheckCanCreateIn(const std::string&) override { return Unsupported(); }
  bool Interrupted() override { return false; }

 private:
  static jww::FileStatus Unsupported() {
    return jww::FileStatus::Error(jww::FileStatus::ioError, "not used by the splice");
  }

  class Replacement final : public jww::ReplacementFile {
   public:
    Replacement(std::string path, std::string& target) : m_path(std::move(path)), m_target(target) {}
    size_t Read(void*, size_t) override { Fail("replacement", "read from a file being written"); }
    void Write(const void* buffer, size_t count) override {
      m_bytes.append(static_cast<const char*>(buffer), count);
    }
    uint64_t GetLength() const override { return m_bytes.size(); }
    void Close() override {}
    const std::string& GetFilePath() const override { return m_path; }
    void Commit() override { m_target = m_bytes; }

   private:
    std::string m_path;
    std::string& m_target;
    std::string m_bytes;
  };

  std::string m_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string newMemo = "\x90\x56\r\nmemo";  // 新 CR LF memo

  // Kept from one input to the next, as a run over many drawings keeps them.
  static jww::DrawingSlot full;
  static jww::DrawingSlot slot;
  static jww::DrawingSlot quick;
  MemoryFileServices files(input);
  std::optional<std::string> fullBytes;
  {
    jww::MemoryFile file(kPath, std::string_view(input));
    const std::optional<jww::DrawingError> fullError = full.LoadFrom(file);
    const std::optional<jww::DrawingError> quickError = quick.LoadHeader(kPath, files);
    if (fullError.has_value() != quickError.has_value() ||
        (fullError && (fullError->kind != quickError->kind ||
                       fullError->message != quickError->message))) {
      Fail("header-only read", "verdict differs from the load's: " +
                                   (fullError ? fullError->message : std::string("loads")) +
                                   " / " + (quickError ? quickError->message : "loads"));
    }
    if (!fullError && (!(quick.kiso.m_strMemo == full.kiso.m_strMemo) ||
                       quick.EntityCount() != full.entityList.GetCount() ||
                       quick.BlockCount() != full.blockList.GetCount())) {
      Fail("header-only read", "memo or counts differ from the load's");
    }
    if (!fullError) {
      full.kiso.m_strMemo = newMemo;
      jww::MemoryFile saved(kPath);
      if (auto error = full.SaveTo(saved)) Fail("full save", error->message);
      fullBytes = saved.Bytes();
    }
  }

  if (auto error = slot.LoadForRewrite(kPath, files)) {
    if (fullBytes) Fail("read for a rewrite", "refused a drawing that loads: " + error->message);
    return 0;
  }
  if (!slot.CanSplice()) return 0;
  slot.kiso.m_strMemo = newMemo;
  jww::DrawingSlot::SpliceResult splice = slot.SpliceInto(kPath, files, jww::ReplaceOptions{});
  if (splice.kind != jww::DrawingSlot::SpliceResult::written) {
    if (splice.kind != jww::DrawingSlot::SpliceResult::notVouched) {
      Fail("splice", "failed in memory: " + splice.message);
    }
    if (files.Bytes() != input) Fail("splice", "changed the file without a commit");
    return 0;
  }
  splice.replacement->Commit();
  if (!fullBytes) Fail("splice", "wrote a drawing that does not load");
  if (files.Bytes() != *fullBytes) {
    const std::string& spliced = files.Bytes();
    size_t at = 0;
    while (at < spliced.size() && at < fullBytes->size() && spliced[at] == (*fullBytes)[at]) ++at;
    Fail("splice", "bytes differ from the save's at byte " + std::to_string(at) + " of " +
                       std::to_string(spliced.size()) + "/" + std::to_string(fullBytes->size()));
  }
  return 0;
}
