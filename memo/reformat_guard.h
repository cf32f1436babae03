// What a spreadsheet does to values it takes for numbers, dates or formulas when a table goes
// through it with default column types: "001" comes back as "1", "1.50" as "1.5", "1-2" as
// "Jan 02", "1E3" as "1.00E+03", "=A1+1" as "#VALUE!". Such a value written into a drawing
// replaces its line with text the user never typed, and with one backup generation the next
// run loses the original. A table's new line is compared with the drawing's current line and
// refused when it is one of these forms of that very line.
//
// The rule is narrow on purpose: a change is refused only when the old line is something a
// spreadsheet reads as a number, date or formula AND the new one is exactly what it makes of
// it (the same number with its zeros dropped, the same date's numbers in a date form, ...).
// Edits a user makes ("A-1" to "A-2", "1-2" to "1-3", "001" to "002") never match.
#pragma once

#include <string>
#include <string_view>

namespace tav1 {

enum class Reformat {
  none,
  leadingZerosDropped,   // "001" -> "1", "00012" -> "12"
  trailingZerosDropped,  // "1.50" -> "1.5", "2.0" -> "2"
  exponentForm,          // "1E3" -> "1.00E+03", "123456789012" -> "1.23457E+11"
  exponentRead,          // "1E3" -> "1000": text in exponent form read as a number
  digitsLost,            // "12345678901234567" -> "12345678901234600": past 15 digits
  dateForm,              // "1-2" -> "Jan 02", "2026/4/1" -> "Apr 01", "4/1/2026", "46113"
  errorValue,            // "#VALUE!", "#NAME?", "#REF!", "#DIV/0!", "#N/A", "#NUM!", "Err:502"
  formulaResult,         // "=A1+1" -> "2": the line was text that looks like a formula
};

// How `cameBack` is a spreadsheet's reformatting of `was` (both UTF-8), or none.
Reformat FindReformat(std::string_view was, std::string_view cameBack);

// The reformatting in words, for the command line ("leading zeros dropped") and the windows
// (「先頭の0が消えています」).
std::string ReformatText(Reformat reformat);
std::string ReformatTextJa(Reformat reformat);

}  // namespace tav1
