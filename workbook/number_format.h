// The text a spreadsheet shows for a number cell: its value under the cell's number format
// (General, "0", "0.00", "#,##0", "0%", "0.00E+00", "000-0000", dates and times, Japanese
// eras), as a cell wide enough for it shows it. Fractions ("# ?/?") and the kanji numerals of
// [DBNum] formats are shown as General shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace workbook {

// The code of a built-in number format id (0 to 58) as a Japanese Excel shows it (the ids
// whose code depends on the locale: 5 to 8 yen, 14 "yyyy/m/d", 22 "yyyy/m/d h:mm", 27 to 36
// and 50 to 58 the Japanese date forms); nothing for an id that has none.
std::optional<std::string_view> BuiltinNumberFormat(uint32_t id);

// A format code read once, to show any number of values.
class NumberFormat {
 public:
  // General when empty, and for a code longer than 1024 characters (spreadsheets keep 255).
  explicit NumberFormat(std::string_view code);
  // `value` under the code. Dates count days from 1899-12-30 (with the 1900 system's phantom
  // 1900-02-29 at 60) or, with `date1904`, from 1904-01-01.
  std::string Show(double value, bool date1904 = false) const;

 private:
  struct Sections;
  std::shared_ptr<const Sections> m_sections;  // none for General
};

// NumberFormat(formatCode).Show(value, date1904).
std::string FormatNumber(double value, std::string_view formatCode, bool date1904 = false);

// General alone: whole numbers in full up to 15 digits, others rounded to 15 significant
// digits without trailing zeros ("1.5", "0.3" for 0.1+0.2), in exponent form ("1.5E+20",
// "1E-10") beyond that.
std::string FormatGeneral(double value);

}  // namespace workbook
