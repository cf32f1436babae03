/*
 * Tells kinds of files apart by their content alone, without a file name. The leading bytes
 * separate compound files and ZIP archives from the rest; only for a ZIP archive are parts opened,
 * first "mimetype" and then "[Content_Types].xml". An archive that cannot be opened, or whose
 * parts name no known type, ends as otherZip and not as an error. The names for messages come from
 * two parallel switches, one per language.
 */
#include "workbook/file_kind.h"

#include <array>
#include <cstdint>
#include <string>

#include "workbook/zip_archive.h"

namespace workbook {
namespace {

constexpr std::string_view kZipSignature = "PK\x03\x04";
// An archive without members consists of its end record alone, so it starts with that record's
// signature and not with a local header's.
constexpr std::string_view kEmptyZipSignature = "PK\x05\x06";
constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The main parts' content types of the workbooks that can be read (workbook, macro-enabled,
// template, macro-enabled template) and of the binary one.
constexpr std::array<std::string_view, 4> kWorkbookTypes = {
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
    "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
    "application/vnd.ms-excel.template.macroEnabled.main+xml",
};
// Unlike the types above it does not end in "+xml", as the main part of a binary workbook is not
// XML.
constexpr std::string_view kBinaryWorkbookType =
    "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

}  // namespace

// Compares the whole text, letter case included, so a type with parameters after it does not
// match. DetectFileKind searches for the same types inside a larger text instead.
bool IsWorkbookContentType(std::string_view type) {
  for (std::string_view known : kWorkbookTypes) {
    if (type == known) return true;
  }
  return false;
}

bool IsBinaryWorkbookContentType(std::string_view type) { return type == kBinaryWorkbookType; }

FileKind DetectFileKind(std::string_view bytes) {
  // Checked before the ZIP signatures and without looking inside, which is why an old .xls and a
  // password-protected workbook share one kind.
  if (bytes.starts_with(kCompoundFileSignature)) return FileKind::compoundFile;
  if (!bytes.starts_with(kZipSignature) && !bytes.starts_with(kEmptyZipSignature)) {
    return FileKind::other;
  }
  ZipArchive archive(bytes);
  if (archive.Error()) return FileKind::otherZip;
  // Both parts are small; a larger one is no sign of either kind.
  uint64_t budget = 1 << 20;
  std::string contents;
  // ReadAll returns an error text on failure, so the "!" means the part was read. The comparison
  // is exact: a trailing line break in the part would keep it from matching.
  if (archive.Has("mimetype") && !archive.ReadAll("mimetype", budget, contents) &&
      contents == kOdsMimeType) {
    return FileKind::openDocument;
  }
  if (archive.Has("[Content_Types].xml") &&
      !archive.ReadAll("[Content_Types].xml", budget, contents)) {
    // A plain search of the XML text, without parsing it. The readable types are tried first, so
    // an archive that names both a readable and a binary workbook counts as excelWorkbook.
    for (std::string_view type : kWorkbookTypes) {
      if (contents.find(type) != std::string::npos) return FileKind::excelWorkbook;
    }
    if (contents.find(kBinaryWorkbookType) != std::string::npos) return FileKind::binaryWorkbook;
  }
  return FileKind::otherZip;
}

std::string_view FileKindName(FileKind kind) {
  // With no default label, a compiler that checks switches over enums can point out a kind added
  // later. FileKind::other leaves the switch and gets the empty text, which a caller has to
  // handle.
  switch (kind) {
    case FileKind::excelWorkbook:
      return "an Excel workbook";
    case FileKind::binaryWorkbook:
      return "an Excel binary workbook (.xlsb)";
    case FileKind::openDocument:
      return "an OpenDocument spreadsheet (.ods)";
    case FileKind::otherZip:
      return "a ZIP archive";
    case FileKind::compoundFile:
      return "an Excel 97-2003 workbook (.xls) or a password-protected workbook";
    case FileKind::other:
      break;
  }
  return {};
}

// Has to be kept in step with FileKindName: a kind missing here would give an empty text in the
// Japanese messages only.
std::string_view FileKindNameJa(FileKind kind) {
  switch (kind) {
    case FileKind::excelWorkbook:
      return "Excel ブック";
    case FileKind::binaryWorkbook:
      return "Excel バイナリ ブック (.xlsb)";
    case FileKind::openDocument:
      return "OpenDocument スプレッドシート (.ods)";
    case FileKind::otherZip:
      return "ZIP ファイル";
    case FileKind::compoundFile:
      return "Excel 97-2003 ブック (.xls) かパスワード付きのブック";
    case FileKind::other:
      break;
  }
  return {};
}

}  // namespace workbook
