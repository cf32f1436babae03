/*
 * Words a table problem for people, in English for the command line and in Japanese for the
 * windows. Both versions switch on the problem's kind and read only the fields that kind fills, so
 * a problem must be built with the fields its kind calls for. Small helpers supply the shared
 * pieces: the row at the front, the name of a file kind and the code of a character. The two
 * switches run in parallel, and a new kind needs a case in both or it falls through to the general
 * wording at the end.
 */
#include "memo/table_problem.h"

#include <cstdio>

namespace tav1 {
namespace {

// Row 0 stands for a problem of the whole file and gives no prefix, so callers can put the result
// in front without testing it.
std::string RowPrefix(const TableProblem& problem) {
  if (problem.row == 0) return {};
  return "row " + std::to_string(problem.row) + ": ";
}

// Same rule as RowPrefix: row 3 gives "3 行目: ", row 0 gives nothing.
std::string RowPrefixJa(const TableProblem& problem) {
  if (problem.row == 0) return {};
  return std::to_string(problem.row) + " 行目: ";
}

// U+0000 style, as character tables name a code.
std::string CodeText(size_t code) {
  // Sixteen bytes are enough: "U+", at most eight hexadecimal digits of a 32-bit value and the
  // closing zero make eleven.
  char text[16];
  // Pads to four digits, so a tab (code 9) reads U+0009. The cast makes the argument match %X,
  // which expects an unsigned int and not a size_t.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

// The names carry their article, because they are set into a sentence after "not a CSV file: ".
std::string TableFileKindText(TableFileKind kind) {
  switch (kind) {
    case TableFileKind::text:
      return "a text file";
    case TableFileKind::json:
      return "a JSON file";
    case TableFileKind::excelWorkbook:
      return "an Excel workbook";
    case TableFileKind::odsSpreadsheet:
      return "an OpenDocument spreadsheet (ODS)";
    case TableFileKind::excel97Workbook:
      return "an Excel 97-2003 workbook (.xls)";
    case TableFileKind::zipArchive:
      return "a ZIP archive";
    case TableFileKind::jwwDrawing:
      return "a JWW drawing";
    case TableFileKind::binary:
      return "a binary file";
  }
  // The switch has no default, so a compiler can warn about an enumerator without a case; this
  // line serves a value outside the enumeration.
  return "a file of unknown kind";
}

// These names are set between "このファイルは " and "です", so they must stay noun phrases.
std::string TableFileKindTextJa(TableFileKind kind) {
  switch (kind) {
    case TableFileKind::text:
      return "テキストファイル";
    case TableFileKind::json:
      return "JSON ファイル";
    case TableFileKind::excelWorkbook:
      return "Excel ブック";
    case TableFileKind::odsSpreadsheet:
      return "OpenDocument の表計算ファイル(ODS)";
    case TableFileKind::excel97Workbook:
      return "Excel 97-2003 ブック(.xls)";
    case TableFileKind::zipArchive:
      return "ZIP ファイル";
    case TableFileKind::jwwDrawing:
      return "JWW 図面";
    case TableFileKind::binary:
      return "テキストではないファイル";
  }
  return "種類の分からないファイル";
}

std::string TableProblemText(const TableProblem& problem) {
  // Built once for all kinds, though the cases about the file as a whole do not use it.
  const std::string row = RowPrefix(problem);
  const std::string& column = problem.column;
  switch (problem.kind) {
    case TableProblem::unreadable:
      return "cannot read the table: " + problem.detail;
    case TableProblem::notATable:
      // The three spreadsheet formats get their own advice, since the user can save the sheet as
      // CSV from the same program. For other kinds, such as a drawing or a ZIP, the message asks
      // for a different file.
      if (problem.fileKind == TableFileKind::excelWorkbook ||
          problem.fileKind == TableFileKind::odsSpreadsheet ||
          problem.fileKind == TableFileKind::excel97Workbook) {
        return "not a CSV file: " + TableFileKindText(problem.fileKind) +
               "; save the sheet as CSV (UTF-8) and give that file";
      }
      return "not a CSV file: " + TableFileKindText(problem.fileKind) +
             "; give the CSV or the JSON of show --json";
    case TableProblem::empty:
      return "the table is empty; its first row must name the columns (path,line1,line2)";
    case TableProblem::noPathColumn:
      return row + "no column path; the first row must name the columns (path,line1,line2)";
    case TableProblem::columnTwice:
      return row + "the column " + column + " is named twice";
    case TableProblem::fieldCount:
      // The count decides between singular and plural: with `count` 1 and `expected` 3, row 4
      // reads "row 4: 1 field where the header has 3".
      return row + std::to_string(problem.count) +
             (problem.count == 1 ? " field where the header has " : " fields where the header has ") +
             std::to_string(problem.expected);
    case TableProblem::unclosedQuote:
      return row + "a quoted field has no closing quote";
    case TableProblem::textAfterQuote:
      return row + "text after a quoted field's closing quote";
    case TableProblem::jsonObject:
      return "a JSON object, not an array of rows: give the array that show --json prints";
    case TableProblem::jsonInvalid:
      // Here `count` is a byte position in the file, not a number of fields, and there is no row
      // to name because the text did not parse.
      return "not valid JSON at byte " + std::to_string(problem.count) + ": " + problem.detail;
    case TableProblem::jsonRowNotObject:
      return row + "not a JSON object";
    case TableProblem::jsonNotString:
      return row + "\"" + column + "\" is not a string";
    case TableProblem::jsonNoPath:
      return row + "no string \"path\"";
    case TableProblem::badPathHex:
      return row + "pathHex is not an even number of hexadecimal digits";
    case TableProblem::emptyPath:
      return row + "the path is empty";
    case TableProblem::lineBreak:
      return row + column + " holds a line break; a memo line cannot hold CR or LF";
    case TableProblem::controlCharacter:
      // `count` holds the character's code in this case. The ending depends on the column, because
      // a path is barred by what file names hold and a line by what a memo line holds.
      return row + column + " holds the control character " + CodeText(problem.count) +
             (column == "path" ? ", which no file name holds" : ", which a memo line cannot hold");
    case TableProblem::notUtf8:
      return row + column + ": the text is not valid UTF-8";
    case TableProblem::notSjis:
      // `detail` is the character itself, so the user can search the cell for it.
      return row + column + ": Shift_JIS cannot hold the character \"" + problem.detail + "\"";
    case TableProblem::sameDrawing:
      // `detail` is the path of the later row. It is shown because the two rows may spell one file
      // differently, and the numbers alone would not explain the match.
      return row + problem.detail + " names the same file as row " +
             std::to_string(problem.otherRow) + "; list each drawing once";
    case TableProblem::backupOfAnother:
      return row + problem.detail + " is the backup copy of row " +
             std::to_string(problem.otherRow) +
             " (FOLDER/Bak/NAME); list only the drawings, or use --no-backup";
    case TableProblem::sameBackup:
      // The row prefix is left out because the sentence names both rows itself, the other row
      // first: "the backups of row 2 and row 5 would be one file".
      return "the backups of row " + std::to_string(problem.otherRow) + " and row " +
             std::to_string(problem.row) +
             " would be one file (their folders' Bak is one folder); apply them in two runs, or "
             "use --no-backup";
  }
  return row + "fault";
}

// Follows TableProblemText kind by kind, but leaves out command-line advice such as --no-backup,
// which a window's user has no way to give.
std::string TableProblemTextJa(const TableProblem& problem) {
  const std::string row = RowPrefixJa(problem);
  const std::string& column = problem.column;
  switch (problem.kind) {
    case TableProblem::unreadable:
      return "ファイルを読めません(" + problem.detail + ")";
    case TableProblem::notATable:
      // The same split as in the English text: a spreadsheet is to be saved as CSV UTF-8, while
      // anything else calls for choosing another file.
      if (problem.fileKind == TableFileKind::excelWorkbook ||
          problem.fileKind == TableFileKind::odsSpreadsheet ||
          problem.fileKind == TableFileKind::excel97Workbook) {
        return "このファイルは " + TableFileKindTextJa(problem.fileKind) +
               "です。表計算ソフトで「CSV UTF-8」として保存したファイルを選んでください";
      }
      return "このファイルは " + TableFileKindTextJa(problem.fileKind) +
             "です。CSV ファイルか JSON ファイルを選んでください";
    case TableProblem::empty:
      return "表が空です。1行目に列の名前(path,line1,line2)が必要です";
    case TableProblem::noPathColumn:
      return row + "path の列がありません。1行目に列の名前(path,line1,line2)が必要です";
    case TableProblem::columnTwice:
      return row + column + " の列が2つあります";
    case TableProblem::fieldCount:
      // Counts take the counter 個 with any number, so no singular form is needed here.
      return row + "列の数が " + std::to_string(problem.count) + " 個です(見出しは " +
             std::to_string(problem.expected) + " 個)";
    case TableProblem::unclosedQuote:
      return row + "「\"」で始まったセルが閉じていません";
    case TableProblem::textAfterQuote:
      return row + "「\"」で閉じたセルの後に文字があります";
    case TableProblem::jsonObject:
      return "JSON が配列ではありません。jwwmemo show --json が出力する配列を選んでください";
    case TableProblem::jsonInvalid:
      // Gives the byte position alone; the parser's own words in `detail` appear only in the
      // English message.
      return "JSON として読めません(" + std::to_string(problem.count) + " バイト目)";
    case TableProblem::jsonRowNotObject:
      return row + "JSON のオブジェクトではありません";
    case TableProblem::jsonNotString:
      return row + column + " が文字列ではありません";
    case TableProblem::jsonNoPath:
      return row + "path がありません";
    case TableProblem::badPathHex:
      return row + "pathHex が16進数の並びではありません";
    case TableProblem::emptyPath:
      return row + "path が空です";
    case TableProblem::lineBreak:
      return row + column + " に改行があります。メモの行には改行を入れられません";
    case TableProblem::controlCharacter:
      // The code is shown in U+ form because a control character would be invisible in the message
      // box.
      return row + column + " に制御文字(" + CodeText(problem.count) + ")があります。" +
             (column == "path" ? "ファイル名には使えません" : "メモの行には入れられません");
    case TableProblem::notUtf8:
      return row + column + " の文字コードが正しくありません";
    case TableProblem::notSjis:
      return row + column + " に Shift_JIS で表せない文字「" + problem.detail + "」があります";
    case TableProblem::sameDrawing:
      // Names the other row by its number and leaves out the path in `detail`; with rows 2 and 5
      // it reads "5 行目: 2 行目と同じ図面です".
      return row + std::to_string(problem.otherRow) + " 行目と同じ図面です";
    case TableProblem::backupOfAnother:
      return row + std::to_string(problem.otherRow) + " 行目の図面の Bak のコピーです";
    case TableProblem::sameBackup:
      // Unlike the English sentence, this one keeps the row prefix, so only the other row is named
      // in the text.
      return row + std::to_string(problem.otherRow) +
             " 行目の図面と Bak のコピーが同じファイルになります";
  }
  // Reached only for a kind without a case above; the row is still given so that the user has a
  // place to look.
  return row + "表に誤りがあります";
}

}  // namespace tav1
