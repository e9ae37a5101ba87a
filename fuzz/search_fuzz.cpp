// Fuzz target: the first bytes choose a pattern, a start and the size of the pieces; the rest is
// the text. FindPattern on the text, and FindInFile and FindInFileBackward on a file holding it
// (also through the read-ahead of the host's files), must give what the plain search gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "dosfile/dosfile.h"
#include "machine/posix/posix_dos.h"
#include "machine/posix/read_ahead_dos.h"
#include "search/find_in_file.h"
#include "search/find_pattern.h"
#include "search/reference_search.h"

namespace {

// The one file every run rewrites, removed when the fuzzer ends.
struct FuzzFile {
  std::string path = "/tmp/drk-search-fuzz-" + std::to_string(::getpid()) + ".txt";
  ~FuzzFile() { std::remove(path.c_str()); }
};

const std::string& FilePath() {
  static const FuzzFile file;
  return file.path;
}

void Check(bool sound) {
  if (!sound) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace drk;
  if (size < 3) return 0;
  const size_t patternLength = std::min<size_t>(data[0] % 40, size - 3);
  const int32_t bufferSize = static_cast<int32_t>(patternLength + 1 + data[1] % 64);
  const std::string_view pattern(reinterpret_cast<const char*>(data) + 3, patternLength);
  const std::string_view text(reinterpret_cast<const char*>(data) + 3 + patternLength,
                              size - 3 - patternLength);
  const int start = static_cast<int>(data[2] % (text.size() + 3)) - 1;

  Check(FindPattern(start, text, pattern) == test::ReferenceFindPattern(start, text, pattern));

  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const int64_t expected = test::ReferenceFindInFile(text, pattern, start);
  PosixDos host("");
  DosFiles plain(host);
  Check(FindInFile(plain, FilePath(), pattern, start, bufferSize) == expected);
  ReadAheadDos readAhead(host);
  DosFiles ahead(readAhead);
  Check(FindInFile(ahead, FilePath(), pattern, start, 4096) == expected);
  // Backwards, from before the same offset and from the end, through the read-ahead too.
  for (const int64_t before : {int64_t{start}, INT64_MAX}) {
    const int64_t last = test::ReferenceFindInFileBackward(text, pattern, before);
    Check(FindInFileBackward(plain, FilePath(), pattern, before, bufferSize) == last);
    Check(FindInFileBackward(ahead, FilePath(), pattern, before, bufferSize) == last);
  }
  return 0;
}
