#include "search/find_in_file.h"

#include <algorithm>
#include <string>

#include "search/find_pattern.h"

namespace drk {

namespace {

// Counts the bytes of the piece at file position `position` from where the count stands up to
// file position `upTo`. False when the count no longer joins the piece (a pattern as long as a
// piece skips bytes): it is then given up.
bool CountLineEnds(LineMarks& counted, std::string_view piece, int64_t position, int64_t upTo) {
  const auto at = static_cast<uint64_t>(position);
  const auto end = static_cast<uint64_t>(upTo);
  if (counted.To < at) return false;
  if (end <= counted.To) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(piece.data());
  counted.Count(bytes + (counted.To - at), static_cast<size_t>(end - counted.To), counted.To);
  return true;
}

// The backward search's piece loop, for any matcher: `findLast(piece, limit, atFileStart)`
// gives the offset in the piece of the last match that lies whole in it and begins before offset
// `limit`, or npos; `atFileStart` says that the piece begins at the file's first byte (a matcher
// of characters passes over the bytes that end a character cut off at the piece's start
// otherwise). `minLength` and `reach` are the fewest and the most bytes a match can take: a
// file shorter than `minLength` holds none, and each piece overlaps the one read before it by
// `reach` - 1 bytes. Failures end the search as FindInFile's do.
template <typename FindLast>
int64_t SearchPiecesBackward(DosFiles& files, std::string_view fileName, int64_t minLength,
                             int64_t reach, int64_t beforeOffset, int32_t bufferSize,
                             FindLast findLast) {
  int16_t handle = -1;
  files.FileOpen(fileName, handle);
  if (files.DosErrorFlag()) return -1;

  const int64_t size = files.FileSize(handle);
  // Matches begin at the file positions below `starts`, and end by `end`.
  const int64_t starts = std::min(beforeOffset - 1, size);
  if (size < 1 || minLength > size || starts < 1) {
    files.FileClose(handle);
    return 0;
  }
  int64_t end = std::min(size, starts - 1 + reach);
  const int64_t pieceSize = std::min<int64_t>(bufferSize, end);
  std::string buffer(static_cast<size_t>(pieceSize), '\0');
  int64_t found = 0;
  for (;;) {
    const int64_t position = std::max<int64_t>(end - pieceSize, 0);
    buffer.resize(static_cast<size_t>(end - position));
    files.FileSeek(handle, position);
    if (!files.DosErrorFlag()) files.FileRead(handle, buffer);
    if (files.DosErrorFlag()) {
      files.FileClose(handle);
      return -1;
    }
    const int64_t limit = std::min(end, starts) - position;
    const size_t at =
        limit < 1 ? PatternMatcher::npos
                  : findLast(std::string_view(buffer), static_cast<size_t>(limit), position == 0);
    if (at != PatternMatcher::npos) {
      found = position + static_cast<int64_t>(at) + 1;
      break;
    }
    if (position == 0) break;
    // A pattern as long as a piece would not move on; callers keep it shorter.
    end = std::min(end - 1, position - 1 + reach);
  }
  files.FileClose(handle);
  return found;
}

}  // namespace

// A size that cannot be read counts as an empty file. A move or a read that fails, or a read
// that comes up short (the disk failed, or the file shrank under the search), ends the search as a
// file that cannot be read, -1: going on would skip a piece that may hold the match, or match
// against bytes left in the buffer from the piece before, and report either as a result. The close,
// the last operation, leaves only its own failure recorded.
int64_t FindInFile(DosFiles& files, std::string_view fileName, std::string_view pattern,
                   int64_t startOffset, int32_t bufferSize) {
  LineMarks passed;
  return FindInFile(files, fileName, pattern, startOffset, bufferSize, passed);
}

int64_t FindInFile(DosFiles& files, std::string_view fileName, std::string_view pattern,
                   int64_t startOffset, int32_t bufferSize, LineMarks& passed) {
  passed = {};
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
  // The line ends are counted piece by piece while the piece is fresh, each byte once: a piece
  // that is not the last is counted up to where the next one begins, and the piece that holds
  // the match up to and including the match's first byte.
  LineMarks counted;
  counted.From = counted.To = static_cast<uint64_t>(position);
  bool counting = true;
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
    const bool last = found != PatternMatcher::npos || position + pieceSize >= size;
    const int64_t next = position + std::max<int64_t>(chunk - length, 1);
    const int64_t upTo = found != PatternMatcher::npos ? position + static_cast<int64_t>(found) + 1
                         : last                        ? position + chunk
                                                       : next;
    if (counting) counting = CountLineEnds(counted, buffer, position, upTo);
    if (last) break;
    // A pattern as long as a piece would not move on; callers keep it shorter.
    position = next;
  }
  files.FileClose(handle);
  if (found == PatternMatcher::npos) return 0;
  if (counting) passed = counted;
  return position + static_cast<int64_t>(found) + 1;
}

int64_t FindInFileBackward(DosFiles& files, std::string_view fileName, std::string_view pattern,
                           int64_t beforeOffset, int32_t bufferSize) {
  const PatternMatcher matcher(pattern);
  const auto length = static_cast<int64_t>(pattern.size());
  return SearchPiecesBackward(
      files, fileName, length, std::max<int64_t>(length, 1), beforeOffset, bufferSize,
      [&](std::string_view piece, size_t limit, bool) {
        // The matches that begin before `limit` are those that lie whole in the bytes up to
        // the pattern's length after it.
        return matcher.FindLast(piece.substr(0, limit - 1 + pattern.size()));
      });
}

}  // namespace drk
