// A ZIP archive read from bytes in memory (minizip over a memory stream): its members found by
// name and inflated piece by piece into a sink, each read counted against a budget of
// uncompressed bytes, so that a small archive that inflates to gigabytes is refused before it
// is read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace workbook {

// Takes the next piece of a member's bytes; a text stops the read with that reason.
using ZipSink = std::function<std::optional<std::string>(std::string_view piece)>;

class ZipArchive {
 public:
  // Opens the archive in `bytes`, which must outlive it. Error() then tells why it is not
  // readable as a ZIP archive.
  explicit ZipArchive(std::string_view bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::optional<std::string>& Error() const { return m_error; }
  // Whether a read was refused because the member would have inflated beyond its budget.
  bool OverBudget() const { return m_overBudget; }

  // Whether the archive holds a member of this name (letter case ignored, as the package
  // names of an Office file are).
  bool Has(const std::string& name);

  // Reads the member `name` into `sink`. Its declared uncompressed size is taken from
  // `budget` before anything is inflated, and refused when larger; the archive's own check
  // (CRC-32) must hold at the end. Returns why the member could not be read, or nothing.
  std::optional<std::string> Read(const std::string& name, uint64_t& budget, const ZipSink& sink);

  // The whole member as a string, under the same budget.
  std::optional<std::string> ReadAll(const std::string& name, uint64_t& budget,
                                     std::string& contents);

 private:
  struct MemoryStream;
  std::unique_ptr<MemoryStream> m_stream;
  void* m_zip = nullptr;  // minizip's unzFile
  std::optional<std::string> m_error;
  bool m_overBudget = false;
};

}  // namespace workbook
