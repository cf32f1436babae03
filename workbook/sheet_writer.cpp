#include "workbook/sheet_writer.h"

#include <algorithm>
#include <memory>

#include "platform/unicode_text.h"
#include "workbook/cell_text.h"
#include "workbook/xlsxwriter_library.h"

namespace workbook {
namespace {

// Excel's limits: characters in a cell, rows in a sheet (the header is one).
constexpr size_t kMaxCellCharacters = 32767;

// Column widths in characters of the default font: at least Excel's default, at most a width
// that still leaves other columns on screen.
constexpr double kMinColumnWidth = 8.43;
constexpr double kMaxColumnWidth = 80;

// How many columns of a fixed-width font a character takes: two for the wide characters of
// East Asian scripts (kanji, kana, full-width forms), one for others.
size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  for (size_t at = 0; at < utf8.size();) {
    const auto character = platform::DecodeUtf8At(utf8, at);
    if (!character) {
      ++at;
      ++width;
      continue;
    }
    const char32_t c = character->codePoint;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    width += wide ? 2 : 1;
    at += character->length;
  }
  return width;
}

size_t CharacterCount(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The table's cells as the workbook stores them, checked; or why not.
struct EncodedTable {
  std::vector<std::vector<std::string>> rows;  // the header first
  std::vector<double> widths;
  std::optional<std::string> error;
};

EncodedTable Encode(const TextTable& table) {
  EncodedTable encoded;
  size_t columns = table.header.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  if (columns > kMaxColumns) {
    encoded.error = "the table has " + std::to_string(columns) +
                    " columns; a sheet holds at most " + std::to_string(kMaxColumns);
    return encoded;
  }
  if (table.rows.size() + 1 > kMaxRows) {
    encoded.error = "the table has " + std::to_string(table.rows.size()) +
                    " rows; a sheet holds at most " + std::to_string(kMaxRows - 1) +
                    " below its header";
    return encoded;
  }
  std::vector<size_t> widest(columns, 0);
  encoded.rows.reserve(table.rows.size() + 1);
  for (size_t r = 0; r <= table.rows.size(); ++r) {
    const std::vector<std::string>& row = r == 0 ? table.header : table.rows[r - 1];
    std::vector<std::string> cells;
    cells.reserve(row.size());
    for (size_t c = 0; c < row.size(); ++c) {
      const std::string where =
          "row " + std::to_string(r + 1) + ", column " + ColumnName(static_cast<uint32_t>(c));
      std::optional<std::string> stored = EncodeCellString(row[c]);
      if (!stored) {
        encoded.error = where + " is not UTF-8 text";
        return encoded;
      }
      if (CharacterCount(*stored) > kMaxCellCharacters) {
        encoded.error = where + " holds more than the " + std::to_string(kMaxCellCharacters) +
                        " characters a spreadsheet cell can";
        return encoded;
      }
      widest[c] = std::max(widest[c], DisplayWidth(row[c]));
      cells.push_back(std::move(*stored));
    }
    encoded.rows.push_back(std::move(cells));
  }
  for (size_t width : widest) {
    encoded.widths.push_back(
        std::clamp(static_cast<double>(width) + 2, kMinColumnWidth, kMaxColumnWidth));
  }
  return encoded;
}

// Writes the workbook into `path`; libxlsxwriter opens it (UTF-8) by itself.
std::optional<std::string> WriteWith(const std::string& path, const EncodedTable& table,
                                     const std::string& sheetName) {
  const XlsxWriterLibrary library = LoadXlsxWriter();
  if (library.functions == nullptr) return library.why;
  const XlsxWriterFunctions& x = *library.functions;
  lxw_workbook_options options{};
  // Rows go to a temporary file as they are written, not into memory: any number of rows in
  // little memory. Strings are then stored in their cells (inline) instead of a shared table.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = x.workbook_new_opt(path.c_str(), &options);
  if (book == nullptr) return std::string("no memory for the workbook");
  lxw_worksheet* sheet = x.workbook_add_worksheet(book, sheetName.c_str());
  if (sheet == nullptr) {
    x.workbook_close(book);
    return "\"" + sheetName + "\" cannot name a sheet";
  }
  lxw_format* text = x.workbook_add_format(book);
  x.format_set_num_format_index(text, 49);  // "@", the built-in text format
  lxw_format* header = x.workbook_add_format(book);
  x.format_set_num_format_index(header, 49);
  x.format_set_bold(header);

  const auto columns = static_cast<lxw_col_t>(table.widths.size());
  // The columns' own format: a cell typed below the table is text too.
  for (lxw_col_t c = 0; c < columns; ++c) {
    x.worksheet_set_column(sheet, c, c, table.widths[c], text);
  }
  x.worksheet_freeze_panes(sheet, 1, 0);
  if (columns > 0) {
    x.worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(table.rows.size() - 1),
                           static_cast<lxw_col_t>(columns - 1));
  }
  lxw_error failed = LXW_NO_ERROR;
  for (size_t r = 0; r < table.rows.size() && failed == LXW_NO_ERROR; ++r) {
    const auto row = static_cast<lxw_row_t>(r);
    lxw_format* format = r == 0 ? header : text;
    for (size_t c = 0; c < columns && failed == LXW_NO_ERROR; ++c) {
      const auto column = static_cast<lxw_col_t>(c);
      if (c < table.rows[r].size() && !table.rows[r][c].empty()) {
        failed = x.worksheet_write_string(sheet, row, column, table.rows[r][c].c_str(), format);
      } else {
        failed = x.worksheet_write_blank(sheet, row, column, format);
      }
    }
  }
  const lxw_error closed = x.workbook_close(book);
  if (failed != LXW_NO_ERROR) return std::string(x.lxw_strerror(failed));
  if (closed != LXW_NO_ERROR) return std::string(x.lxw_strerror(closed));
  return std::nullopt;
}

std::string FolderOf(const std::string& path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.rfind('/');
#endif
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> WriteWorkbook(platform::Env& env, const std::string& path,
                                         const TextTable& table, const std::string& sheetName) {
  const EncodedTable encoded = Encode(table);
  if (encoded.error) return encoded.error;

  // The new workbook beside the old: made here first, so that a name that cannot be made is
  // the system's own words, not the library's.
  const std::string temporary = path + "." + env.RandomHex(8) + ".tmp";
  {
    platform::Result<std::unique_ptr<platform::File>> made = env.CreateNewForUser(temporary);
    if (!made) return made.GetStatus().Message();
    if (platform::Status closed = (*made)->Close(); !closed.IsOk()) {
      env.Remove(temporary);
      return closed.Message();
    }
  }
  auto failWith = [&](std::string reason) -> std::optional<std::string> {
    env.Remove(temporary);
    return reason;
  };
  if (auto failure = WriteWith(temporary, encoded, sheetName)) {
    return failWith("cannot write the workbook: " + *failure);
  }
  {
    platform::Result<std::unique_ptr<platform::File>> written = env.OpenForUpdate(temporary);
    if (!written) return failWith(written.GetStatus().Message());
    if (platform::Status synced = (*written)->Sync(); !synced.IsOk()) {
      return failWith(synced.Message());
    }
    (*written)->Close();
  }
  if (platform::Status replaced = env.ReplaceFile(temporary, path); !replaced.IsOk()) {
    return failWith(replaced.Message());
  }
  env.SyncFolder(FolderOf(path));
  return std::nullopt;
}

}  // namespace workbook
