// ZIP archives written out by hand from the format's rules (local headers, central directory,
// end record), with the fields a test wants to falsify: declared sizes, checksums, flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tav1::test {

struct ZipMember {
  std::string name{};
  std::string data{};
  bool deflate = true;                     // else stored
  std::optional<uint32_t> declaredSize{};  // the uncompressed size the headers claim
  std::optional<uint32_t> crc{};           // the CRC-32 the headers claim
  uint16_t flags = 0;                      // bit 0: encrypted
};

std::string ZipBytes(const std::vector<ZipMember>& members);

// A workbook's parts by name, deflated.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& parts);

// The uncompressed bytes of one member of an archive (for tests that look inside).
std::string MemberOf(const std::string& archive, const std::string& name);

}  // namespace tav1::test
