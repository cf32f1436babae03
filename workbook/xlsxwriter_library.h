// The functions of libxlsxwriter that the workbook writer calls, reached through one table.
//
// On Linux the library is loaded the first time a workbook is written, not when the program
// starts: Debian's libxlsxwriter brings OpenSSL's libcrypto with it, which would cost every
// jwwmemo run (a `show` of one drawing, a script's thousand calls) a few milliseconds and two
// megabytes for a feature most runs never use. The Windows build links the library statically,
// and the table holds its functions directly.
#pragma once

#include <xlsxwriter.h>

#include <string>

namespace workbook {

struct XlsxWriterFunctions {
  decltype(&::workbook_new_opt) workbook_new_opt;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet;
  decltype(&::workbook_add_format) workbook_add_format;
  decltype(&::workbook_close) workbook_close;
  decltype(&::format_set_num_format_index) format_set_num_format_index;
  decltype(&::format_set_bold) format_set_bold;
  decltype(&::worksheet_set_column) worksheet_set_column;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes;
  decltype(&::worksheet_autofilter) worksheet_autofilter;
  decltype(&::worksheet_write_string) worksheet_write_string;
  decltype(&::worksheet_write_blank) worksheet_write_blank;
  decltype(&::lxw_strerror) lxw_strerror;
};

struct XlsxWriterLibrary {
  const XlsxWriterFunctions* functions = nullptr;  // null: it could not be loaded
  std::string why;                                 // then: the loader's words
};

// The library's functions, loaded at the first call (the answer is kept for the process).
XlsxWriterLibrary LoadXlsxWriter();

}  // namespace workbook
