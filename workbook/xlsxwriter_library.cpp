/*
 * Fills one table of function pointers to libxlsxwriter and hands it to callers. On Windows the
 * table takes the linked functions directly; elsewhere Load opens the shared library and Find
 * looks the entries up by name. LoadXlsxWriter runs Load once and keeps the answer, a failure
 * included, so a library that was missing is not tried again in the same process.
 */
#include "workbook/xlsxwriter_library.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace workbook {
namespace {

#ifdef _WIN32

XlsxWriterLibrary Load() {
  // Filled by position: the order here must be that of the members of XlsxWriterFunctions.
  static const XlsxWriterFunctions linked = {
      ::workbook_new_opt,       ::workbook_add_worksheet,      ::workbook_add_format,
      ::workbook_close,         ::format_set_num_format_index, ::format_set_bold,
      ::worksheet_set_column,   ::worksheet_freeze_panes,      ::worksheet_autofilter,
      ::worksheet_write_string, ::worksheet_write_blank,       ::lxw_strerror,
  };
  return {&linked, {}};
}

#else

// The library's soname, as Debian's libxlsxwriter package installs it.
constexpr char kLibrary[] = "libxlsxwriter.so.4";

// dlsym checks the name alone; the type of the cast is deduced from the table's member, so it is
// the one the header declares.
template <typename Function>
bool Find(void* library, const char* name, Function& function, std::string& why) {
  void* found = ::dlsym(library, name);
  if (found == nullptr) {
    why = std::string(kLibrary) + " has no " + name;
    return false;
  }
  function = reinterpret_cast<Function>(found);
  return true;
}

XlsxWriterLibrary Load() {
  // Kept loaded for the rest of the process: the functions are used through the table.
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = ::dlerror();
    return {nullptr, "cannot load " + std::string(error != nullptr ? error : kLibrary) +
                         " (the libxlsxwriter4 package writes workbooks)"};
  }
  // Static, because the returned pointer to it outlives this call.
  static XlsxWriterFunctions loaded;
  std::string why;
  // The chain ends at the first name not found, so why tells that one; the half-filled table is
  // then withheld behind a null pointer.
  const bool found =
      Find(library, "workbook_new_opt", loaded.workbook_new_opt, why) &&
      Find(library, "workbook_add_worksheet", loaded.workbook_add_worksheet, why) &&
      Find(library, "workbook_add_format", loaded.workbook_add_format, why) &&
      Find(library, "workbook_close", loaded.workbook_close, why) &&
      Find(library, "format_set_num_format_index", loaded.format_set_num_format_index, why) &&
      Find(library, "format_set_bold", loaded.format_set_bold, why) &&
      Find(library, "worksheet_set_column", loaded.worksheet_set_column, why) &&
      Find(library, "worksheet_freeze_panes", loaded.worksheet_freeze_panes, why) &&
      Find(library, "worksheet_autofilter", loaded.worksheet_autofilter, why) &&
      Find(library, "worksheet_write_string", loaded.worksheet_write_string, why) &&
      Find(library, "worksheet_write_blank", loaded.worksheet_write_blank, why) &&
      Find(library, "lxw_strerror", loaded.lxw_strerror, why);
  if (!found) return {nullptr, why};
  return {&loaded, {}};
}

#endif

}  // namespace

XlsxWriterLibrary LoadXlsxWriter() {
  static const XlsxWriterLibrary library = Load();
  return library;
}

}  // namespace workbook
