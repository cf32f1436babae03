/*
 * Builds ZIP archives in memory for tests and reads single members back. ZipBytes walks the
 * members once and fills two buffers side by side, one with local headers and data, the other with
 * the central directory, then joins them and adds the end record. The checksum, uncompressed size
 * and flags can be overridden per member, and both headers then carry the same claimed value.
 * Reading back goes through the project's own ZipArchive, not through code here.
 */
#include "tests/workbook/zip_bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>

#include "workbook/zip_archive.h"

namespace tav1::test {
namespace {

// Low byte first, as ZIP stores its numbers: through Put32, 0x04034B50 comes out as the bytes 50
// 4B 03 04, "PK" and then 3 and 4.
void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits make zlib write bare deflate data without its own header and trailer,
  // which is what ZIP method 8 holds.
  deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // With room for the worst case, one deflate call with Z_FINISH can take the whole input; the
  // string is cut to the real length afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string ZipBytes(const std::vector<ZipMember>& members) {
  std::string body, directory;
  for (const ZipMember& member : members) {
    const std::string stored = member.deflate ? RawDeflate(member.data) : member.data;
    // Taken over the uncompressed data, as ZIP defines it, and not over the stored bytes. An
    // override replaces it without touching the data.
    const uint32_t crc = member.crc.value_or(
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                                    static_cast<uInt>(member.data.size()))));
    const uint32_t size = member.declaredSize.value_or(static_cast<uint32_t>(member.data.size()));
    // Must be taken before this member's header is appended, as the directory entry points to
    // where that header starts.
    const uint32_t offset = static_cast<uint32_t>(body.size());
    const uint16_t method = member.deflate ? 8 : 0;
    // Local file header.
    Put32(body, 0x04034B50);
    Put16(body, 20);  // version needed
    Put16(body, member.flags);
    Put16(body, method);
    Put16(body, 0);     // time
    Put16(body, 0x21);  // date: 1980-01-01
    Put32(body, crc);
    // The compressed size is the true one and has no override, so a reader can still step over the
    // data when the other fields are false.
    Put32(body, static_cast<uint32_t>(stored.size()));
    Put32(body, size);
    Put16(body, static_cast<uint32_t>(member.name.size()));
    Put16(body, 0);  // extra field
    body += member.name;
    body += stored;
    // Its central directory entry.
    Put32(directory, 0x02014B50);
    Put16(directory, 20);  // made by
    Put16(directory, 20);  // needed
    Put16(directory, member.flags);
    Put16(directory, method);
    Put16(directory, 0);
    Put16(directory, 0x21);
    Put32(directory, crc);
    Put32(directory, static_cast<uint32_t>(stored.size()));
    Put32(directory, size);
    Put16(directory, static_cast<uint32_t>(member.name.size()));
    Put16(directory, 0);  // extra
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += member.name;
  }
  std::string end;
  Put32(end, 0x06054B50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<uint32_t>(members.size()));
  Put16(end, static_cast<uint32_t>(members.size()));
  Put32(end, static_cast<uint32_t>(directory.size()));
  // The directory starts right after the local entries, so its offset equals the size of body.
  // This holds only while body comes first in the returned string.
  Put32(end, static_cast<uint32_t>(body.size()));
  Put16(end, 0);
  return body + directory + end;
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::vector<ZipMember> members;
  for (const auto& [name, data] : parts) members.push_back({.name = name, .data = data});
  return ZipBytes(members);
}

std::string MemberOf(const std::string& archive, const std::string& name) {
  workbook::ZipArchive zip(archive);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns a string. After a failure the caller still goes on with whatever
  // contents holds.
  EXPECT_FALSE(zip.Error()) << *zip.Error();
  uint64_t budget = uint64_t{1} << 30;
  std::string contents;
  const std::optional<std::string> failure = zip.ReadAll(name, budget, contents);
  EXPECT_FALSE(failure) << *failure;
  return contents;
}

}  // namespace tav1::test
