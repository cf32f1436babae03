/*
 * Makes a uniquely named folder in the constructor, keeps its path with a closing slash in
 * m_folder, and deletes the tree in the destructor. The static helpers don't use that state and
 * take any path. Failures to create the folder are reported as non-fatal gtest failures, so the
 * test goes on running; errors during cleanup are dropped.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>

#include <random>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/native_path.h"

namespace tav1::test {

TempDir::TempDir() {
#ifdef _WIN32
  std::random_device random;
  for (int attempt = 0; attempt < 100 && m_folder.empty(); ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tav1-" + std::to_string(random()));
    // CreateDirectoryW fails on a name that exists, so success means the folder is new; a taken
    // name costs one attempt and the next random number is tried.
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
      // Slashes only, which the Windows API takes too: tests paste paths into JSON and
      // expected messages as they are.
      m_folder = platform::Utf8Path(folder.generic_u8string()) + "/";
    }
  }
  if (m_folder.empty()) ADD_FAILURE() << "cannot create a temporary folder";
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "tav1-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so on success pattern holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
  }
  m_folder = pattern + "/";
#endif
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore write access first so that tests that made a file or folder read-only leave
  // nothing behind.
  const std::filesystem::path folder = platform::NativePath(m_folder);
  // increment with an error code reports failure without throwing, which matters in a destructor.
  // Each folder gets owner access before the next increment descends into it.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(folder, ignored);
}

void TempDir::WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(platform::NativePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string TempDir::ReadBytes(const std::string& path) {
  std::ifstream in(platform::NativePath(path), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> TempDir::NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace tav1::test
