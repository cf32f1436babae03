// Workbooks on arbitrary bytes. The first byte chooses what the rest is:
//   0  a whole workbook file (the ZIP archive itself: minizip's reading of any bytes);
//   1  the XML of the first sheet and, after a NUL, of the shared strings, packed into a
//      valid archive with their checksums (so that mutations reach the XML, not a CRC);
//   2  a number (8 bytes) and a number format code.
// Reading fails only by its reason: a sheet read has rows of `columns` cells each, within the
// limits, and a reason comes with no rows; a number under any format code is shown without a
// fault.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/number_format.h"
#include "workbook/sheet_reader.h"

namespace {

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A ZIP archive of stored members, as the format lays it out.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string body, directory;
  for (const auto& [name, data] : members) {
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto offset = static_cast<uint32_t>(body.size());
    const auto size = static_cast<uint32_t>(data.size());
    for (std::string* out : {&body, &directory}) {
      const bool central = out == &directory;
      Put32(*out, central ? 0x02014B50 : 0x04034B50);
      if (central) Put16(*out, 20);
      Put16(*out, 20);
      Put16(*out, 0);           // flags
      Put16(*out, 0);           // stored
      Put32(*out, 0x00210000);  // 1980-01-01 00:00
      Put32(*out, crc);
      Put32(*out, size);
      Put32(*out, size);
      Put16(*out, static_cast<uint32_t>(name.size()));
      Put16(*out, 0);
      if (central) {
        Put32(*out, 0);  // comment, disk
        Put16(*out, 0);
        Put32(*out, 0);
        Put32(*out, offset);
      }
      *out += name;
    }
    body += data;
  }
  std::string end;
  Put32(end, 0x06054B50);
  Put32(end, 0);
  Put16(end, static_cast<uint32_t>(members.size()));
  Put16(end, static_cast<uint32_t>(members.size()));
  Put32(end, static_cast<uint32_t>(directory.size()));
  Put32(end, static_cast<uint32_t>(body.size()));
  Put16(end, 0);
  return body + directory + end;
}

std::string WorkbookAround(std::string_view sheet, std::string_view strings) {
  const std::string relationship =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  return StoredZip({
      {"[Content_Types].xml",
       "<Types><Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
      {"xl/workbook.xml",
       "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"" + relationship +
           "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
           relationship +
           "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship "
           "Id=\"rId3\" Type=\"" +
           relationship +
           "styles\" Target=\"styles.xml\"/>"
           "</Relationships>"},
      {"xl/styles.xml",
       "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"000-0000\"/></numFmts>"
       "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
       "<xf numFmtId=\"11\"/></cellXfs></styleSheet>"},
      {"xl/worksheets/sheet1.xml", std::string(sheet)},
      {"xl/sharedStrings.xml", std::string(strings)},
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  workbook::SheetLimits limits;
  limits.maxInflatedBytes = 8 << 20;
  limits.maxCells = 1 << 16;

  std::string bytes;
  switch (data[0] % 3) {
    case 0:
      bytes = std::string(rest);
      break;
    case 1: {
      const size_t nul = rest.find('\0');
      bytes = WorkbookAround(rest.substr(0, nul),
                             nul == std::string_view::npos ? "<sst/>" : rest.substr(nul + 1));
      break;
    }
    default: {
      if (rest.size() < sizeof(double)) return 0;
      double value = 0;
      std::memcpy(&value, rest.data(), sizeof value);
      (void)workbook::FormatNumber(value, rest.substr(sizeof value));
      (void)workbook::FormatNumber(value, rest.substr(sizeof value), true);
      (void)workbook::FormatGeneral(value);
      return 0;
    }
  }

  (void)workbook::DetectFileKind(bytes);
  const workbook::SheetReadResult read = workbook::ReadFirstSheet(bytes, limits);
  if (read.error) {
    Require(read.sheet.rows.empty(), "a reason comes with no rows");
    Require(read.fault != workbook::SheetFault::none, "a reason has its kind");
    return 0;
  }
  Require(read.sheet.rows.size() * read.sheet.columns <= limits.maxCells, "the grid is bounded");
  for (const auto& row : read.sheet.rows) {
    Require(row.size() == read.sheet.columns, "every row has every column");
  }
  return 0;
}
