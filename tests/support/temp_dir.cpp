/*
 * Gives a test a directory of its own for real files, and builds the paths and text it uses.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <utility>

namespace drk::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "drk-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern itself becomes the directory's name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Without owner rights the directory could not be emptied; errors are dropped because a
  // destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(std::string_view name, std::string_view contents) const {
  const std::filesystem::path file = path_ / std::filesystem::path(name);
  std::filesystem::create_directories(file.parent_path());
  // Binary mode keeps CR LF as given; a file already there is overwritten.
  std::ofstream out(file, std::ios::binary);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return file.string();
}

std::string DosName(std::string path) {
  for (char& ch : path) {
    if (ch == '/') ch = '\\';
  }
  return path;
}

std::string DosField(std::string path) {
  return "/" + DosName(std::move(path));
}

std::string NumberedLines(int count) {
  std::string text;
  // A count of 100 gives 9 * 8 + 90 * 9 + 10 = 892 bytes.
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace drk::test
