# What the Windows build takes from Debian without the Linux system's libraries: GoogleTest
# built from its sources (/usr/src/googletest) when the tests are built, and the header-only
# CLI11 and nlohmann-json through include folders of their own (never /usr/include itself,
# whose C library headers would shadow the Windows ones). Google Benchmark and Qt are not used
# on Windows.
set(TAV1_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")

if(BUILD_TESTING AND NOT TARGET GTest::gtest)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TAV1_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# Header-only libraries: a staged include folder holding only their own folders.
set(TAV1_STAGED_INCLUDE ${CMAKE_BINARY_DIR}/staged-include)
file(MAKE_DIRECTORY ${TAV1_STAGED_INCLUDE})
function(tav1_stage_headers target folder)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/build-windows.sh, "
                        "which installs the packages the Windows build needs")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${TAV1_STAGED_INCLUDE}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${TAV1_STAGED_INCLUDE})
endfunction()
if(NOT TARGET CLI11::CLI11)
  tav1_stage_headers(CLI11::CLI11 CLI)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  tav1_stage_headers(nlohmann_json::nlohmann_json nlohmann)
endif()

# The workbook's C libraries (libxlsxwriter, minizip, expat), cross-built statically from
# Debian's sources by scripts/build-windows-libraries.sh into the build folder (which
# scripts/build-windows.sh runs first), and zlib from Debian's libz-mingw-w64-dev. The targets
# carry the names workbook/CMakeLists.txt uses on Linux too; one minizip serves libxlsxwriter
# and the reader.
set(TAV1_WINDOWS_LIBRARIES ${CMAKE_BINARY_DIR}/libraries/prefix
    CACHE PATH "The cross-built workbook libraries (lib/, include/)")
if(NOT EXISTS ${TAV1_WINDOWS_LIBRARIES}/lib/libxlsxwriter.a)
  message(FATAL_ERROR "${TAV1_WINDOWS_LIBRARIES} holds no cross-built libraries: run "
                      "scripts/build-windows.sh (or scripts/build-windows-libraries.sh "
                      "${CMAKE_BINARY_DIR}/libraries)")
endif()
function(tav1_import_windows_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${file}
                        INTERFACE_INCLUDE_DIRECTORIES ${TAV1_WINDOWS_LIBRARIES}/include)
  if(ARGN)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
  endif()
endfunction()
tav1_import_windows_library(Tav1Workbook::zlib /usr/x86_64-w64-mingw32/lib/libz.a)
tav1_import_windows_library(Tav1Workbook::minizip ${TAV1_WINDOWS_LIBRARIES}/lib/libminizip.a
                            Tav1Workbook::zlib)
tav1_import_windows_library(Tav1Workbook::expat ${TAV1_WINDOWS_LIBRARIES}/lib/libexpat.a)
set_target_properties(Tav1Workbook::expat PROPERTIES INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
tav1_import_windows_library(Tav1Workbook::xlsxwriter ${TAV1_WINDOWS_LIBRARIES}/lib/libxlsxwriter.a
                            Tav1Workbook::minizip)
