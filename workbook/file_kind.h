// What a file's bytes are, as far as tables go: an Excel workbook, another spreadsheet or
// ZIP archive, or none of these; for messages such as "not a CSV file: an Excel workbook".
#pragma once

#include <cstdint>
#include <string_view>

namespace workbook {

enum class FileKind {
  other,           // not a ZIP archive nor a compound file (a CSV or JSON table, or anything)
  excelWorkbook,   // a ZIP archive whose [Content_Types].xml names a workbook (.xlsx, .xlsm)
  binaryWorkbook,  // the same with Excel's binary workbook part (.xlsb)
  openDocument,    // a ZIP archive whose mimetype names an OpenDocument spreadsheet (.ods)
  otherZip,        // any other ZIP archive (a .docx, a damaged workbook)
  compoundFile,    // a compound file: an Excel 97-2003 workbook (.xls) or a password-protected
                   // workbook
};

FileKind DetectFileKind(std::string_view bytes);

// Whether a content type is that of a workbook's main part that can be read (a workbook,
// macro-enabled or not, or a template), or that of a binary workbook.
bool IsWorkbookContentType(std::string_view type);
bool IsBinaryWorkbookContentType(std::string_view type);

// "an Excel workbook", "an OpenDocument spreadsheet", ...; empty for other.
std::string_view FileKindName(FileKind kind);
// The same in Japanese, as the window's messages say it: "Excel ブック", ...
std::string_view FileKindNameJa(FileKind kind);

}  // namespace workbook
