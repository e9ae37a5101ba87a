// A temporary directory for a test's real files, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace drk::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the directory and returns its full path.
  std::string Write(std::string_view name, std::string_view contents) const;

 private:
  std::filesystem::path path_;
};

// The DOS form of a host path: backslashes between directories.
std::string DosName(std::string path);
// The command line's file field for a host path: a slash, then the path's DOS form.
std::string DosField(std::string path);
// `count` lines "line 1" to "line N", each ending in CR LF.
std::string NumberedLines(int count);

}  // namespace drk::test
