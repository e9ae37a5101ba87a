#include "search/find_in_file.h"

#include <algorithm>
#include <string>

#include "search/find_pattern.h"

namespace drk {

// A size that cannot be read counts as an empty file. A move or a read that fails, or a read
// that comes up short (the disk failed, or the file shrank under the search), ends the search as a
// file that cannot be read, -1: going on would skip a piece that may hold the match, or match
// against bytes left in the buffer from the piece before, and report either as a result. The close,
// the last operation, leaves only its own failure recorded.
int64_t FindInFile(DosFiles& files, std::string_view fileName, std::string_view pattern,
                   int64_t startOffset, int32_t bufferSize) {
  int16_t handle = -1;
  files.FileOpen(fileName, handle);
  if (files.DosErrorFlag()) return -1;

  const int64_t size = files.FileSize(handle);
  const auto length = static_cast<int64_t>(pattern.size());
  const int64_t start = std::max<int64_t>(startOffset, 1);
  if (size < 1 || length > size || start > size) {
    files.FileClose(handle);
    return 0;
  }

  const int64_t pieceSize = std::min<int64_t>(bufferSize, size);
  std::string buffer(static_cast<size_t>(pieceSize), '\0');
  const PatternMatcher matcher(pattern);
  int64_t position = start - 1;  // the file offset of the buffer's first byte
  size_t found = PatternMatcher::npos;
  for (;;) {
    const int64_t chunk = std::min(pieceSize, size - position);
    if (chunk < pieceSize) buffer.resize(static_cast<size_t>(chunk));
    files.FileSeek(handle, position);
    if (!files.DosErrorFlag()) files.FileRead(handle, buffer);
    if (files.DosErrorFlag()) {
      files.FileClose(handle);
      return -1;
    }
    found = matcher.Find(buffer, 0);
    if (found != PatternMatcher::npos || position + pieceSize >= size) break;
    // A pattern as long as a piece would not move on; callers keep it shorter.
    position += std::max<int64_t>(chunk - length, 1);
  }
  files.FileClose(handle);
  return found == PatternMatcher::npos ? 0 : position + static_cast<int64_t>(found) + 1;
}

}  // namespace drk
