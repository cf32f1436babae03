/*
 * Works out from a file's bytes what it holds and passes it to the reader for that form. Exact
 * signatures are tried first, then the first visible character, and last a count of control
 * characters. JSON and delimited text go to their own readers, while other kinds come back as a
 * problem naming the kind. UTF-16 is turned into UTF-8 and sent through the same steps again.
 */
#include "memo/table_file.h"

#include <algorithm>
#include <string>

#include "memo/char_mapping.h"
#include "memo/memo_table.h"
#include "memo/table_csv.h"
#include "memo/table_json.h"
#include "platform/unicode_text.h"

namespace tav1 {
namespace {

constexpr std::string_view kZipSignature = "PK\x03\x04";
constexpr std::string_view kEmptyZipSignature = "PK\x05\x06";
constexpr std::string_view kOle2Signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kDrawingSignature = "JwwData.";
// An OpenDocument file's first entry is its uncompressed mimetype, right after the entry's
// 30-byte header.
constexpr std::string_view kOdsMimetype = "mimetypeapplication/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  // substr stops at the end of the bytes, so input shorter than the prefix compares unequal.
  return bytes.substr(0, prefix.size()) == prefix;
}

std::string_view WithoutUtf8Bom(std::string_view bytes) {
  return StartsWith(bytes, kUtf8Bom) ? bytes.substr(kUtf8Bom.size()) : bytes;
}

// Text holds few control characters besides TAB, CR and LF: a spreadsheet's cell may hold one,
// a binary file holds many.
bool LooksBinary(std::string_view bytes) {
  const std::string_view sample = bytes.substr(0, 4096);
  const size_t controls = static_cast<size_t>(std::count_if(sample.begin(), sample.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
  }));
  // Needs at least four control characters and at least one in 64 bytes. Up to 256 bytes the four
  // decide; a full sample of 4096 needs 64.
  return controls >= 4 && controls * 64 >= sample.size();
}

// UTF-16 text after its byte-order mark, as UTF-8.
std::string Utf8FromUtf16Bytes(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // An odd last byte has no partner and is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    // The bytes 30 42 give U+3042 in big-endian order; little-endian text stores the same
    // character as 42 30.
    text += static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
  }
  return platform::Utf8FromUtf16(text);
}

TableReadResult NotATable(TableFileKind kind) {
  TableReadResult result;
  TableProblem problem;
  problem.kind = TableProblem::notATable;
  problem.fileKind = kind;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

TableFileKind SniffTableFile(std::string_view bytes) {
  if (StartsWith(bytes, kZipSignature) || StartsWith(bytes, kEmptyZipSignature)) {
    // The size check comes first because substr throws when its start lies past the end.
    if (bytes.size() > 30 && bytes.substr(30, kOdsMimetype.size()) == kOdsMimetype) {
      return TableFileKind::odsSpreadsheet;
    }
    // Entry names stand in the clear in every entry's header and in the central directory.
    if (bytes.find("xl/workbook.xml") != std::string_view::npos) return TableFileKind::excelWorkbook;
    return TableFileKind::zipArchive;
  }
  if (StartsWith(bytes, kOle2Signature)) return TableFileKind::excel97Workbook;
  if (StartsWith(bytes, kDrawingSignature)) return TableFileKind::jwwDrawing;
  // Must come before the binary test: ASCII text in UTF-16 has a zero in every second byte, which
  // would count as control characters.
  if (StartsWith(bytes, kUtf16LeBom) || StartsWith(bytes, kUtf16BeBom)) return TableFileKind::text;
  const std::string_view text = WithoutUtf8Bom(bytes);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (text[first] == '[' || text[first] == '{')) {
    return TableFileKind::json;
  }
  return LooksBinary(text) ? TableFileKind::binary : TableFileKind::text;
}

TableReadResult ReadTableBytes(std::string_view bytes) {
  switch (SniffTableFile(bytes)) {
    case TableFileKind::json:
      return ReadJsonTable(WithoutUtf8Bom(bytes));
    case TableFileKind::text:
      break;
    case TableFileKind::excelWorkbook:
    case TableFileKind::odsSpreadsheet:
    case TableFileKind::excel97Workbook:
    case TableFileKind::zipArchive:
    case TableFileKind::jwwDrawing:
    case TableFileKind::binary:
      return NotATable(SniffTableFile(bytes));
  }
  if (StartsWith(bytes, kUtf16LeBom) || StartsWith(bytes, kUtf16BeBom)) {
    const std::string utf8 = Utf8FromUtf16Bytes(bytes.substr(2), StartsWith(bytes, kUtf16BeBom));
    // Starting over lets JSON stored as UTF-16 be recognised, since the sniffing calls any text
    // with such a mark plain text. UTF-8 contains no FF or FE byte, so the second pass cannot
    // reach this branch again.
    return ReadTableBytes(utf8);
  }
  switch (DetectTableEncoding(bytes)) {
    case TableEncoding::utf8WithBom:
      // The mark is cut off here because it would otherwise become part of the first header cell,
      // and that name would not match.
      return ReadDelimitedTable(bytes.substr(kUtf8Bom.size()), false);
    case TableEncoding::utf8:
      return ReadDelimitedTable(bytes, false);
    case TableEncoding::shiftJis:
      break;
  }
  return ReadDelimitedTable(bytes, true);
}

}  // namespace tav1
