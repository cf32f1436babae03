# Writes OUTPUT, a C++ file that defines tav1::test::WorkbookFixtures(): each file of FILES
# (separated by "|") by its name, with its bytes (byte arrays, which have no length limit as
# literals do).
string(REPLACE "|" ";" FILES "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFixture${index}[] = {\n    ${bytes}};\n")
  string(APPEND entries
         "      {\"${name}\", std::string(reinterpret_cast<const char*>(kFixture${index}), "
         "sizeof kFixture${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT} "// Generated from tests/fixtures/workbooks by embed_fixtures.cmake.
#include <map>
#include <string>

namespace tav1::test {
namespace {
${arrays}
}  // namespace

const std::map<std::string, std::string>& WorkbookFixtures() {
  static const std::map<std::string, std::string> fixtures = {
${entries}  };
  return fixtures;
}

}  // namespace tav1::test
")
