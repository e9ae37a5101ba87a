#include "search/find_in_file.h"

#include <algorithm>
#include <string>

#include "search/find_pattern.h"
#include "search/utf8_pattern.h"

namespace drk {

namespace {

bool IsContinuation(char b) {
  return (static_cast<uint8_t>(b) & 0xC0) == 0x80;
}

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

// The backward search's piece loop, for any matcher: `findLast(piece, limit, atFileStart,
// atFileEnd)` gives the offset in the piece of the last match that lies whole in it and begins
// before offset `limit`, or npos; `atFileStart` and `atFileEnd` say that the piece begins at the
// file's first byte and ends at its last (a matcher of characters passes over the bytes that end
// a character cut off at the piece's start otherwise, and matches nothing across one cut off at
// its end). `minLength` and `reach` are the fewest and the most bytes a match can take: a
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
    const size_t at = limit < 1 ? PatternMatcher::npos
                                : findLast(std::string_view(buffer), static_cast<size_t>(limit),
                                           position == 0, end == size);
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

// What the end of the data a search has read gives, for a file that may still be arriving.
enum class AtEnd : uint8_t { kEnds, kGrew, kStopped };

// Once the search has read all of the `size` bytes the file held: a file still arriving is
// asked to take in what has come, and measured again. The search ends there when two looks in a
// row bring nothing: a look at the keyboard that follows another at once waits out the turn, so
// a sender that is only slower than the search is not taken for a silent one, and one that is
// silent holds the search up by a turn at most.
AtEnd ReadOn(DosFiles& files, int16_t handle, int64_t& size, ArrivingFile* arriving) {
  if (arriving == nullptr) return AtEnd::kEnds;
  constexpr int kQuietLooks = 2;
  for (int quiet = 0; quiet < kQuietLooks && arriving->StillArriving(); ++quiet) {
    if (!arriving->LetArrive()) return AtEnd::kStopped;
    const int64_t now = files.FileSize(handle);
    if (files.DosErrorFlag()) return AtEnd::kEnds;
    if (now > size) {
      size = now;
      return AtEnd::kGrew;
    }
  }
  return AtEnd::kEnds;
}

// The search's piece loop, for a matcher that knows how to look through one piece. `find`
// (piece, whether it begins one byte after the last match, whether it is the file's last)
// gives the buffer offset of the first match in the piece, or npos; `next` (piece) the buffer
// offset the next piece begins at.
//
// A size that cannot be read counts as an empty file. A move or a read that fails, or a read
// that comes up short (the disk failed, or the file shrank under the search), ends the search as a
// file that cannot be read, -1: going on would skip a piece that may hold the match, or match
// against bytes left in the buffer from the piece before, and report either as a result. The close,
// the last operation, leaves only its own failure recorded.
//
// A file still arriving (`arriving`, may be null) is read on past the end it had at the start,
// as ReadOn lets it grow: the piece after the last one read begins where it would have begun had
// the bytes been there.
template <typename Find, typename Next>
int64_t SearchPieces(DosFiles& files, std::string_view fileName, int64_t minLength,
                     int64_t startOffset, int32_t bufferSize, LineMarks& passed,
                     ArrivingFile* arriving, Find find, Next next) {
  passed = {};
  int16_t handle = -1;
  files.FileOpen(fileName, handle);
  if (files.DosErrorFlag()) return -1;

  int64_t size = files.FileSize(handle);
  const int64_t start = std::max<int64_t>(startOffset, 1);
  if (size < 1 || minLength > size || start > size) {
    files.FileClose(handle);
    return 0;
  }

  const int64_t pieceSize = arriving != nullptr ? bufferSize : std::min<int64_t>(bufferSize, size);
  std::string buffer(static_cast<size_t>(pieceSize), '\0');
  int64_t position = start - 1;  // the file offset of the buffer's first byte
  size_t found = PatternMatcher::npos;
  bool afterMatch = start > 1;
  // The line ends are counted piece by piece while the piece is fresh, each byte once: a piece
  // that is not the last is counted up to where the next one begins, and the piece that holds
  // the match up to and including the match's first byte.
  LineMarks counted;
  counted.From = counted.To = static_cast<uint64_t>(position);
  bool counting = true;
  for (;;) {
    const int64_t chunk = std::min(pieceSize, size - position);
    buffer.resize(static_cast<size_t>(chunk));
    files.FileSeek(handle, position);
    if (!files.DosErrorFlag()) files.FileRead(handle, buffer);
    if (files.DosErrorFlag()) {
      files.FileClose(handle);
      return -1;
    }
    found = find(std::string_view(buffer), afterMatch, position + pieceSize >= size);
    afterMatch = false;
    bool last = found != PatternMatcher::npos || position + pieceSize >= size;
    // A pattern as long as a piece would not move on; callers keep it shorter.
    const int64_t following =
        position + static_cast<int64_t>(std::max<size_t>(next(std::string_view(buffer)), 1));
    const int64_t upTo = found != PatternMatcher::npos ? position + static_cast<int64_t>(found) + 1
                         : last                        ? position + chunk
                                                       : following;
    if (counting) counting = CountLineEnds(counted, buffer, position, upTo);
    if (last && found == PatternMatcher::npos) {
      const AtEnd end = ReadOn(files, handle, size, arriving);
      if (end == AtEnd::kStopped) break;
      if (end == AtEnd::kGrew) last = false;
    }
    if (last) break;
    position = following;
  }
  files.FileClose(handle);
  if (found == PatternMatcher::npos) return 0;
  if (counting) passed = counted;
  return position + static_cast<int64_t>(found) + 1;
}

}  // namespace

int64_t FindInFile(DosFiles& files, std::string_view fileName, std::string_view pattern,
                   int64_t startOffset, int32_t bufferSize) {
  LineMarks passed;
  return FindInFile(files, fileName, pattern, startOffset, bufferSize, passed);
}

int64_t FindInFile(DosFiles& files, std::string_view fileName, std::string_view pattern,
                   int64_t startOffset, int32_t bufferSize, LineMarks& passed,
                   ArrivingFile* arriving) {
  const PatternMatcher matcher(pattern);
  const auto length = static_cast<int64_t>(pattern.size());
  return SearchPieces(
      files, fileName, length, startOffset, bufferSize, passed, arriving,
      [&](std::string_view piece, bool, bool) { return matcher.Find(piece, 0); },
      [&](std::string_view piece) {
        return static_cast<size_t>(
            std::max<int64_t>(static_cast<int64_t>(piece.size()) - length, 0));
      });
}

int64_t FindInUtf8File(DosFiles& files, std::string_view fileName, std::u32string_view pattern,
                       int64_t startOffset, int32_t bufferSize, LineMarks& passed,
                       ArrivingFile* arriving) {
  const Utf8PatternMatcher matcher(pattern);
  // A piece that begins inside a character (one byte after the last match, or where the
  // overlap falls) is looked through from the next character on: at most three continuation
  // bytes are passed over.
  auto boundaryFrom = [](std::string_view piece, size_t at) {
    for (int i = 0; i < 3 && at < piece.size() && IsContinuation(piece[at]); ++i) ++at;
    return at;
  };
  return SearchPieces(
      files, fileName, static_cast<int64_t>(pattern.size()), startOffset, bufferSize, passed,
      arriving,
      [&](std::string_view piece, bool afterMatch, bool last) {
        return matcher.Find(piece, afterMatch ? boundaryFrom(piece, 0) : 0, last);
      },
      [&](std::string_view piece) {
        const size_t overlap = std::min(matcher.MaxMatchBytes(), piece.size());
        return boundaryFrom(piece, piece.size() - overlap);
      });
}

int64_t FindInUtf8File(DosFiles& files, std::string_view fileName, std::u32string_view pattern,
                       int64_t startOffset, int32_t bufferSize) {
  LineMarks passed;
  return FindInUtf8File(files, fileName, pattern, startOffset, bufferSize, passed);
}

int64_t FindInFileBackward(DosFiles& files, std::string_view fileName, std::string_view pattern,
                           int64_t beforeOffset, int32_t bufferSize) {
  const PatternMatcher matcher(pattern);
  const auto length = static_cast<int64_t>(pattern.size());
  return SearchPiecesBackward(
      files, fileName, length, std::max<int64_t>(length, 1), beforeOffset, bufferSize,
      [&](std::string_view piece, size_t limit, bool, bool) {
        // The matches that begin before `limit` are those that lie whole in the bytes up to
        // the pattern's length after it.
        return matcher.FindLast(piece.substr(0, limit - 1 + pattern.size()));
      });
}

int64_t FindInUtf8FileBackward(DosFiles& files, std::string_view fileName,
                               std::u32string_view pattern, int64_t beforeOffset,
                               int32_t bufferSize) {
  const Utf8PatternMatcher matcher(pattern);
  const auto reach = static_cast<int64_t>(std::max<size_t>(matcher.MaxMatchBytes(), 1));
  return SearchPiecesBackward(
      files, fileName, static_cast<int64_t>(pattern.size()), reach, beforeOffset, bufferSize,
      [&](std::string_view piece, size_t limit, bool atFileStart, bool atFileEnd) {
        // A piece that begins inside a character is looked through from the next character on,
        // and each match after the one before from the character after its first.
        auto boundaryFrom = [&](size_t at) {
          for (int i = 0; i < 3 && at < piece.size() && IsContinuation(piece[at]); ++i) ++at;
          return at;
        };
        size_t last = Utf8PatternMatcher::npos;
        for (size_t at = matcher.Find(piece, atFileStart ? 0 : boundaryFrom(0), atFileEnd);
             at != Utf8PatternMatcher::npos && at < limit;
             at = matcher.Find(piece, boundaryFrom(at + 1), atFileEnd)) {
          last = at;
        }
        return last;
      });
}

}  // namespace drk
