// Workbooks saved by a real spreadsheet (LibreOffice Calc, scripts/make-workbook-fixtures.sh):
// each read as Calc shows it.
#include <gtest/gtest.h>

#include <map>

#include "workbook/sheet_reader.h"

namespace tav1::test {

const std::map<std::string, std::string>& WorkbookFixtures();

namespace {

using Grid = std::vector<std::vector<std::string>>;

TEST(CalcWorkbooks, Placeholder) { EXPECT_TRUE(WorkbookFixtures().empty()); }

}  // namespace
}  // namespace tav1::test
