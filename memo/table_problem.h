// What can be wrong with a memo table, as a value: the kind, the row it is in (counted as a
// spreadsheet counts rows, the header being row 1; for JSON the object's position from 1) and
// what the kind needs to be told. Reading and checking a table returns it; each front end
// words it in its own language: English for `jwwmemo`, Japanese for the windows.
#pragma once

#include <cstddef>
#include <string>

namespace tav1 {

// What a file given as a table is, judged from its first bytes.
enum class TableFileKind {
  text,             // CSV or tab-separated text (UTF-8, UTF-16 or Shift_JIS)
  json,             // starts with "[" or "{"
  excelWorkbook,    // a ZIP holding xl/workbook.xml (.xlsx)
  odsSpreadsheet,   // a ZIP whose mimetype is an OpenDocument spreadsheet (.ods)
  excel97Workbook,  // an OLE2 compound file (.xls)
  zipArchive,       // another ZIP
  jwwDrawing,       // a drawing, given where its table belongs
  binary,           // anything else that is no text
};

struct TableProblem {
  enum Kind {
    unreadable,        // the file could not be read: `detail` holds the system's words
    notATable,         // `fileKind` says what the file is instead
    empty,             // no row names the columns
    noPathColumn,      // the header row names no column path
    columnTwice,       // `column` is named twice in the header
    fieldCount,        // `count` fields where the header has `expected`
    unclosedQuote,     // a quoted field runs to the end of the file
    textAfterQuote,    // text follows a quoted field's closing quote
    jsonObject,        // a JSON object where the array of rows belongs
    jsonInvalid,       // not valid JSON at byte `count`; `detail` holds the parser's words
    jsonRowNotObject,  // an element of the array is no object
    jsonNotString,     // the value of `column` is no string
    jsonNoPath,        // the object has no "path" (nor "pathHex")
    badPathHex,        // pathHex is not an even number of hexadecimal digits
    emptyPath,         // the row names no drawing
    lineBreak,         // `column` holds CR or LF
    controlCharacter,  // `column` holds the control character `count` (its code)
    notUtf8,           // `column` is not valid UTF-8
    notSjis,           // Shift_JIS cannot hold the character `detail` of `column`
    sameDrawing,       // the row names the file row `otherRow` names; `detail` its path
    backupOfAnother,   // the row is the backup copy of row `otherRow`'s drawing; `detail` its path
    sameBackup,        // the backups of the row and of row `otherRow` would be one file
  };

  Kind kind = unreadable;
  size_t row = 0;       // 0 when the problem is the file's, not a row's
  size_t otherRow = 0;
  std::string column;   // path, pathHex, line1 or line2
  std::string detail;
  size_t count = 0;
  size_t expected = 0;
  TableFileKind fileKind = TableFileKind::text;
};

// The problem in English, starting with its row ("row 3: ..."), for the command line.
std::string TableProblemText(const TableProblem& problem);
// The problem in Japanese ("3 行目: ..."), for the windows' messages.
std::string TableProblemTextJa(const TableProblem& problem);

// What a file that is no table is, in words: "an Excel workbook", 「Excel ブック」.
std::string TableFileKindText(TableFileKind kind);
std::string TableFileKindTextJa(TableFileKind kind);

}  // namespace tav1
