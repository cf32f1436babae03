// TempDir: a fresh folder under the system's temporary folder for one test, removed with
// everything in it when the object goes away; with helpers to write and read whole files.
#pragma once

#include <set>
#include <string>

namespace tav1::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, ending with '/'.
  const std::string& Folder() const { return m_folder; }
  // The path of `name` inside the folder.
  std::string PathOf(const std::string& name) const { return m_folder + name; }

  // Whole-file helpers for any path; a failure fails the calling test (ADD_FAILURE).
  static void WriteBytes(const std::string& path, const std::string& bytes);
  static std::string ReadBytes(const std::string& path);
  // The names in a folder, hidden ones included.
  static std::set<std::string> NamesIn(const std::string& folder);

 private:
  std::string m_folder;
};

}  // namespace tav1::test
